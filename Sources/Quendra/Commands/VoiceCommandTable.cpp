/*
 * Supplies the names, phrases, switches and texts of the voice commands. Most texts are put
 * together from the phrases in force, which are the saved ones or, if blank, defaults made from
 * the command word, so they change as soon as a setting does. Changes go the other way through
 * setPhrase and setOn, which write to the settings object they are given. Developer commands share
 * these paths but get empty names and texts.
 */
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"

#include "Platform/AppKit/KeyText.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Sources/Quendra/Basics/CurlyQuotes.hpp"
#include "Sources/Quendra/Commands/ReadAloudSwitch.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra::VoiceCommands {
namespace {

// Trims in the same way as phrase(), so a phrase that reads as the default is also one that
// fillBlankPhrase replaces.
bool blank(const std::string& text) { return unicode::trimmingBlanks(text).empty(); }

// The word is used exactly as passed in, so its capital letter must come from the caller.
std::string nameFor(VoiceCommand command, const std::string& word) {
    switch (command) {
    case VoiceCommand::send: return word + " Send";
    case VoiceCommand::finish: return word + " Done";
    case VoiceCommand::wake: return word + " Start";
    case VoiceCommand::command: return word + " Format";
    case VoiceCommand::read: return word + " Read";
    case VoiceCommand::privacy: return word + " Privacy";
    default: return {};
    }
}

// Gives a blank phrase its default before the command is switched on.
void fillBlankPhrase(VoiceCommand command, Settings& s) {
    // The pointer is null for a command that has no phrase to save. A phrase that isn't blank is
    // kept; otherwise the default for the command word of these settings is stored, for example
    // “power send” for Power.
    Property<std::string>* property = phraseProperty(command, s);
    if (property && blank(property->get())) property->set(defaultPhrase(command, s.commandWordInForce()));
}

}  // namespace

// The array is static, so the returned reference stays valid.
const std::array<VoiceCommand, 11>& allCases() {
    static constexpr auto cases = foundation::allCases<VoiceCommand>();
    return cases;
}

std::string_view rawValue(VoiceCommand command) { return foundation::rawValue(command); }

// The case must match: “Send” gives nothing.
std::optional<VoiceCommand> fromRawValue(std::string_view text) {
    return foundation::fromRawValue<VoiceCommand>(text);
}

// Keeps the table order, which gives send, finish, command, read and privacy.
std::vector<VoiceCommand> paneCommands() {
    std::vector<VoiceCommand> commands;
    for (VoiceCommand command : allCases())
        if (command != VoiceCommand::wake && !developerCommands().count(command)) commands.push_back(command);
    return commands;
}

// Uses the current command word, which a scoped override can replace; the overload below takes the
// word from the given settings instead, so the two can differ.
std::string spokenName(VoiceCommand command) { return nameFor(command, CommandWord::current()); }

std::string spokenName(VoiceCommand command, const Settings& settings) {
    return nameFor(command, settings.commandWordInForce());
}

std::string defaultPhrase(VoiceCommand command) { return defaultPhrase(command, CommandWord::current()); }

// Doesn't look at the switch: a command that is off still has a phrase. A saved “  hush now ”
// reads as “hush now”, and one of only blanks reads as the default.
std::string phrase(VoiceCommand command, const Settings& settings) {
    std::string saved(unicode::trimmingBlanks(savedPhrase(command, settings)));
    return saved.empty() ? defaultPhrase(command, settings.commandWordInForce()) : saved;
}

// Trimming is left to phrase(), so the settings keep the text just as it was typed.
void setPhrase(VoiceCommand command, const std::string& text, Settings& settings) {
    if (Property<std::string>* property = phraseProperty(command, settings)) property->set(text);
}

// Switching off never touches the phrase, so the user's wording is still there when the command is
// switched on again. The order of filling and switching differs between the cases and has to be
// kept.
void setOn(VoiceCommand command, bool on, Settings& settings) {
    switch (command) {
    case VoiceCommand::send:
    case VoiceCommand::finish:
        // The switch first: a blank phrase gets its default only once the switch is on.
        switchProperty(command, settings).set(on);
        if (on) fillBlankPhrase(command, settings);
        return;
    case VoiceCommand::read:
        // Filled in before either way of switching below, so the command has a phrase by the time
        // it is on.
        if (on) fillBlankPhrase(command, settings);
        // The application's own settings go through the reading voice, which may wait for its
        // download; any other settings object (tests, self-tests) is switched directly.
        if (settings.isShared()) ReadAloudSwitch::apply(on, kReadAloudSwitchSource);
        else settings.readAloud = on;
        return;
    default:
        // Unlike send and finish, the phrase comes first here, then the switch. Developer commands
        // take this path too.
        if (on) fillBlankPhrase(command, settings);
        switchProperty(command, settings).set(on);
        return;
    }
}

// These texts take no settings, so they can't quote the user's own phrases.
std::string help(VoiceCommand command) {
    switch (command) {
    case VoiceCommand::send:
        return "Said at the very end of a dictation. Pick words you would never end a real sentence with. "
               "Holding Shift with the shortcut does the same.";
    case VoiceCommand::finish:
        return "Said at the very end of a hands-free dictation. When you hold the key, letting go already finishes.";
    case VoiceCommand::wake:
        return "Say it, then wait for the start sound. A short word that is rare in normal speech works best.";
    case VoiceCommand::read:
        return "Say only this phrase, nothing before or after. “read it out” keeps working too.";
    case VoiceCommand::privacy:
        // The four phrases repeat the list in SpokenCommand::builtInPrivacyPhrases by hand; a
        // change to one needs the same change in the other.
        return "Said after the wake word; anything after it is ignored. “privacy on”, “privacy please”, "
               "“stop listening” and “go to sleep” keep working too.";
    default: return {};
    }
}

std::string said(VoiceCommand command, const Settings& settings) {
    switch (command) {
    // This command has no fixed phrase, the user says any instruction, so a sample stands in for
    // it.
    case VoiceCommand::command: return "hold shortcut + “make this shorter”";
    case VoiceCommand::send:
    case VoiceCommand::finish:
    case VoiceCommand::wake:
    case VoiceCommand::read: return curlyQuoted(phrase(command, settings));
    // The remaining commands are said after the wake phrase, as in “Power, privacy on”. A command
    // without a phrase, such as setting, leaves just “Power, ”.
    default: return curlyQuoted(phrase(VoiceCommand::wake, settings) + ", " + phrase(command, settings));
    }
}

std::string explanation(VoiceCommand command, const Settings& settings) {
    // Read before the switch for every command; it is empty for those without a phrase, and their
    // texts below don't use it.
    const std::string p = phrase(command, settings);
    switch (command) {
    case VoiceCommand::send:
        return "Say **“" + p + "”** at the end of a dictation and Quendra pastes your words **and presses Return**. "
               "Great for chats and AI assistants.";
    case VoiceCommand::finish:
        return "Say **“" + p + "”** at the end of a dictation to end it automatically without touching the keyboard. "
               "Your words are pasted, nothing is sent.";
    case VoiceCommand::wake:
        // Quotes the finish and send phrases as well, so this text also changes when either of
        // those is edited. They are named even while their commands are off.
        return "Say **“" + p + "”** to start dictating without using the keyboard. Wait for the start sound, then talk. "
               "Finish with “" + phrase(VoiceCommand::finish, settings) + "” or “" +
               phrase(VoiceCommand::send, settings) + "”.";
    case VoiceCommand::command:
        return "Automatically format any selected text. **Select** some text, hold the shortcut and say what to do "
               "with it. It rewrites the selection in place. " + std::string(appkit::KeyText::undo) + " undoes it.";
    case VoiceCommand::read:
        return "Reads selected text or replies aloud. Hold the shortcut and say only **“" + p +
               "”**. It reads the selected text, or the newest reply in a chat. Nothing is typed.";
    case VoiceCommand::privacy:
        // The key text comes from the key definition itself, so the two can't disagree.
        return "Say **“" + phrase(VoiceCommand::wake, settings) + ", " + p +
               "”** and the wake word stops listening, with a falling tone. It can't hear you while it's off: "
               "turn it back on from the menu or " + GlobalKeys::text(GlobalKeys::toggleListening) + ".";
    default: return {};
    }
}

std::string example(VoiceCommand command, const Settings& settings) {
    const std::string p = phrase(command, settings);
    // Needed for the read and privacy examples, which tell the user what to say after the wake
    // phrase.
    const std::string wake = phrase(VoiceCommand::wake, settings);
    switch (command) {
    case VoiceCommand::send: return "Example: “see you at three, " + p + "” → the message “See you at three.” is sent.";
    case VoiceCommand::finish:
        return "Example: “…and that’s the plan, " + p + "” → recording stops, “And that’s the plan.” is pasted.";
    case VoiceCommand::wake: return "Keeps a microphone listening (the orange dot stays on). Audio is never saved.";
    case VoiceCommand::command:
        return "Try: “make this shorter”, “turn this into bullet points”, “fix the grammar”, “translate to Spanish”.";
    case VoiceCommand::read: return "Press the shortcut or Esc to stop, or say “" + wake + " stop”.";
    case VoiceCommand::privacy:
        // Names two of the built-in privacy phrases, which work whatever the user has saved.
        return "Also “" + wake + ", stop listening” or “… go to sleep”. Without the wake word it's just words.";
    default: return {};
    }
}

std::string_view symbolName(VoiceCommand command) {
    switch (command) {
    case VoiceCommand::send: return "paperplane";
    case VoiceCommand::finish: return "return";
    case VoiceCommand::wake: return "mic";
    case VoiceCommand::command: return "square.and.pencil";
    case VoiceCommand::read: return "speaker.wave.2";
    case VoiceCommand::privacy: return "hand.raised";
    // Developer commands get a real symbol name here, not an empty text as elsewhere.
    default: return "questionmark";
    }
}

}  // namespace quendra::VoiceCommands

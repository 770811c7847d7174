// The command word changes, the phrases and optional commands in force, and the app profile of
// the front app.
#include "Sources/Quendra/Settings/Settings.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {

// The words are compared in their display form, so "quenny" over a stored "Quenny" returns here
// with nothing written or logged. The old word is taken before the store changes, because the
// rewrites below need both words.
void Settings::setCommandWord(const std::string& word) {
    std::string oldWord = CommandWord::current(defaults_);
    std::string newWord = commandWordDisplay(word);
    if (oldWord == newWord) return;
    defaults_.set(DefaultsValue(newWord), "commandWord");
    sendPhrase.set(CommandWord::rewritePhrases(sendPhrase.get(), oldWord, newWord, false));
    finishPhrase.set(CommandWord::rewritePhrases(finishPhrase.get(), oldWord, newWord, false));
    readPhrase.set(CommandWord::rewritePhrases(readPhrase.get(), oldWord, newWord, false));
    // The wake phrase is rewritten by another rule, chosen by the last argument: "Hey Quenny"
    // becomes "Hey Computer", though the word does not come first, while "Quenny, wake up" stays
    // as it is.
    wakePhrase.set(CommandWord::rewritePhrases(wakePhrase.get(), oldWord, newWord, true));
    // Published last, so an immediate observer of the word finds the store and the four phrases
    // already changed.
    commandWord.assign(newWord);
    appLog("command word: " + oldWord + " -> " + newWord);
}

std::string Settings::commandWordInForce() const { return CommandWord::current(defaults_); }

std::string Settings::activePhrase(VoiceCommand command, const std::string& saved, bool on,
                                   std::string_view suffix) const {
    // Practice overrides the switch, so a command can be tried while it is off. A blank saved
    // phrase then gives way to the default; otherwise the saved text is returned untrimmed.
    if (practicing.get() == command) {
        if (!unicode::trimmingBlanks(saved).empty()) return saved;
        return commandWordPhrase(CommandWord::current(defaults_), suffix);
    }
    return on ? saved : std::string();
}

std::string Settings::activeSendPhrase() const {
    return activePhrase(VoiceCommand::send, sendPhrase, sendPhraseOn, "send");
}

std::string Settings::activeFinishPhrase() const {
    return activePhrase(VoiceCommand::finish, finishPhrase, finishPhraseOn, "done");
}

std::set<VoiceCommand> Settings::enabledCommands() const {
    std::set<VoiceCommand> enabled;
    for (VoiceCommand command : VoiceCommands::optional) {
        // Developer commands stay out even when switched on or being practised.
        if (VoiceCommands::developerCommands().count(command)) continue;
        if (VoiceCommands::isOn(command, *this) || practicing.get() == command) enabled.insert(command);
    }
    return enabled;
}

std::map<VoiceCommand, std::string> Settings::commandPhrases() const {
    std::string word = CommandWord::current(defaults_);
    std::map<VoiceCommand, std::string> phrases;
    for (VoiceCommand command : VoiceCommands::optional) {
        std::string phrase(unicode::trimmingBlanks(VoiceCommands::savedPhrase(command, *this)));
        // Commands that are off get an entry too, and a blank phrase falls back to the default.
        phrases[command] = phrase.empty() ? VoiceCommands::defaultPhrase(command, word) : phrase;
    }
    return phrases;
}

// List order decides between two profiles of one app, and an empty profile does not hide a later
// filled one.
std::optional<AppProfile> Settings::appProfile(const std::optional<std::string>& bundleID) const {
    if (!bundleID) return std::nullopt;
    for (const auto& profile : appProfiles.get())
        if (profile.bundleID == *bundleID && !profile.isEmpty()) return profile;
    return std::nullopt;
}

}  // namespace quendra

/*
 * Turns the loosely typed user info of a dictation into a struct and judges it against the
 * practised command. `PracticeTry::feedback` trims the phrase, then answers directly or passes the
 * attempt to a helper. Success rests on what the dictation reported in `end`, `outcome` or `wake`;
 * the heard words only choose the wording of the message. Words are compared in `wordForm`, so
 * case and punctuation don't matter.
 */
#include "Sources/Quendra/Commands/PracticeTry.hpp"

#include "Platform/AppKit/KeyText.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Sources/Quendra/Basics/CurlyQuotes.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/BuiltInReadPhrases.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <algorithm>

namespace quendra {
namespace {

// The stored type has to match `T` exactly. The pointer form of `any_cast` gives null on a
// mismatch instead of throwing, so an "outcome" holding the number 7 yields the fallback. Callers
// name `std::string` themselves, because a literal as fallback would make `T` a character pointer.
template <class T>
T read(const std::map<std::string, std::any>& info, const std::string& key, T fallback) {
    auto found = info.find(key);
    if (found == info.end()) return fallback;
    if (const T* value = std::any_cast<T>(&found->second)) return *value;
    return fallback;
}

// Takes the value as an optional or as a plain string, which are different types to `std::any`. An
// optional without a value reads the same as a missing key.
std::optional<std::string> readOptionalText(const std::map<std::string, std::any>& info, const std::string& key) {
    auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    if (const auto* value = std::any_cast<std::optional<std::string>>(&found->second)) return *value;
    if (const auto* value = std::any_cast<std::string>(&found->second)) return *value;
    return std::nullopt;
}

// Lower-cased, split at everything but letters and numbers, joined with single blanks.
std::string wordForm(std::string_view text) { return unicode::joined(splitWords(unicode::lowercased(text)), " "); }

using Verdict = PracticeTry::Verdict;

Verdict sendVerdict(const PracticeTry& t, const std::string& phrase, bool saidFirst) {
    if (t.end == "send") {
        // Sending is already settled by `end`; the tail only tells whether the words matched or
        // were accepted as close enough, such as "power sand" for "power send".
        if (auto tail = PracticeTry::misheardTail(t, phrase))
            return {true, "Sent! It heard " + curlyQuoted(*tail) + ". That counts as " + curlyQuoted(phrase) + ", so it pressed Return."};
        return {true, "Sent! It heard " + curlyQuoted(phrase) + " at the very end and pressed Return."};
    }
    // Asked only after `end` has ruled out a send, because a dictation of nothing but the phrase
    // both starts and ends with it.
    if (saidFirst)
        return {false, "Not sent: " + curlyQuoted(phrase) +
                           " has to be the last thing you say. It came first, so it was typed. Try again and say it at the end."};
    return {false, "Not sent: it didn't hear " + curlyQuoted(phrase) +
                       " at the very end, so your words were only typed. Say it as one phrase, last."};
}

Verdict finishVerdict(const PracticeTry& t, const std::string& phrase) {
    if (t.end == "finish") {
        if (auto tail = PracticeTry::misheardTail(t, phrase))
            return {true, "Done! It heard " + curlyQuoted(*tail) + ". That counts as " + curlyQuoted(phrase) + "."};
        // Hands-free or not, the try counts; without it the message adds how to let the phrase
        // stop the recording.
        if (t.handsFree) return {true, "Done! It heard " + curlyQuoted(phrase) + ", stopped recording and pasted your words."};
        return {true, "Done! It heard " + curlyQuoted(phrase) + " and left it out. Next time, tap the shortcut once (don't hold) and let " +
                          curlyQuoted(phrase) + " stop it."};
    }
    return {false, "It didn't hear " + curlyQuoted(phrase) + " at the end. Say it as one phrase, then pause. Or tap the shortcut to stop."};
}

Verdict readVerdict(const PracticeTry& t, const std::string& phrase, const Settings& settings) {
    if (t.outcome == "read-aloud") {
        const std::string heard = wordForm(t.heard);
        const auto& builtIn = ReadAloud::builtInReadPhrases();
        // The practised phrase and the built-in requests get the plain answer. Anything else that
        // led to reading is quoted back: "Power red." is reported as counting as “power read”.
        if (heard == wordForm(phrase) || std::find(builtIn.begin(), builtIn.end(), heard) != builtIn.end())
            return {true, "Reading aloud. Press the shortcut or Esc to stop, or say “" +
                              VoiceCommands::phrase(VoiceCommand::wake, settings) + " stop”."};
        return {true, "It heard " + curlyQuoted(t.heard) + ". That counts as " + curlyQuoted(phrase) + ", so it is reading aloud."};
    }
    return {false, "It typed your words instead: say only " + curlyQuoted(phrase) + ", with nothing before or after."};
}

Verdict optionalVerdict(const PracticeTry& t, VoiceCommand command, const std::string& phrase,
                        const Settings& settings) {
    const std::string name(commandResultName(command));
    if (t.outcome == "command:" + name) {
        // A success detail brings its own full stop, as in "listening is off."; the failure
        // message below adds one after the detail.
        if (!t.detail.empty()) return {true, "Done: " + t.detail};
        return {true, "Done: it heard " + curlyQuoted(t.heard) + "."};
    }
    if (t.outcome == "command-failed:" + name)
        return {false, "It heard the command, but: " + (t.detail.empty() ? std::string("it didn't work") : t.detail) +
                           ". Try again."};
    // Quotes the phrase alone, then the whole saying with the wake phrase in front, for example
    // “Power, privacy on”.
    return {false, "It typed your words instead. Start with the wake word, then " + curlyQuoted(phrase) + ": " +
                       curlyQuoted(VoiceCommands::phrase(VoiceCommand::wake, settings) + ", " +
                              VoiceCommands::phrase(command, settings))};
}

}  // namespace

// These names are compared letter for letter with the end of an outcome such as "command:privacy".
// A spelling that differs from the reported one would turn a success into the "typed your words"
// message.
std::string_view commandResultName(VoiceCommand command) {
    switch (command) {
    case VoiceCommand::switchApp: return "switch-app";
    case VoiceCommand::goBack: return "back";
    case VoiceCommand::tab: return "tab";
    case VoiceCommand::shortcut: return "run-shortcut";
    case VoiceCommand::privacy: return "privacy";
    case VoiceCommand::setting: return "setting";
    default: return {};
    }
}

// The fallbacks repeat the struct's own defaults, so an empty map gives the same value as a fresh
// `PracticeTry`; change them together.
PracticeTry PracticeTry::fromUserInfo(const std::map<std::string, std::any>& info) {
    PracticeTry t;
    t.heard = read<std::string>(info, "heard", "");
    t.end = read<std::string>(info, "end", "none");
    t.endPhrase = readOptionalText(info, "endPhrase");
    t.outcome = read<std::string>(info, "outcome", "");
    t.detail = read<std::string>(info, "detail", "");
    t.wake = read<bool>(info, "wake", false);
    t.handsFree = read<bool>(info, "handsFree", false);
    return t;
}

// Compares as many words from the end as the phrase has. For "Yes, the draft is ready, power
// sand." and "power send" that is two words, and "power sand" is returned. No value means an exact
// match, an empty phrase or fewer heard words than the phrase has.
std::optional<std::string> PracticeTry::misheardTail(const PracticeTry& attempt, std::string_view phrase) {
    const auto heard = unicode::splitAtWhitespace(wordForm(attempt.heard));
    const auto wanted = unicode::splitAtWhitespace(wordForm(unicode::trimmingBlanks(phrase)));
    const size_t n = wanted.size();
    // Must come before the tail is cut: with one heard word and a phrase of two, the iterator
    // would land before the beginning.
    if (n == 0 || heard.size() < n) return std::nullopt;
    std::string tail = unicode::joined(std::vector<std::string>(heard.end() - static_cast<std::ptrdiff_t>(n), heard.end()), " ");
    if (tail == unicode::joined(wanted, " ")) return std::nullopt;
    return tail;
}

PracticeTry::Verdict PracticeTry::feedback(const PracticeTry& t, VoiceCommand command, std::string_view rawPhrase,
                                           const Settings& settings) {
    const std::string phrase(unicode::trimmingBlanks(rawPhrase));
    const std::string phraseWords = wordForm(phrase);
    // Every text starts with an empty one, so without the first test an empty phrase would count
    // as said first.
    const bool saidFirst = !phrase.empty() && wordForm(t.heard).starts_with(phraseWords);
    switch (command) {
    case VoiceCommand::send: return sendVerdict(t, phrase, saidFirst);
    case VoiceCommand::finish: return finishVerdict(t, phrase);
    case VoiceCommand::wake:
        // Only the flag decides here; the words that followed the wake phrase are not looked at.
        if (t.wake) return {true, "It woke on " + curlyQuoted(phrase) + " and recorded what you said."};
        return {false, "That one was started with the shortcut. This time, keep your hands off the keyboard and say " +
                           curlyQuoted(phrase) + "."};
    case VoiceCommand::command:
        if (t.outcome == "rewritten")
            return {true, "Done: it heard an instruction (" + curlyQuoted(t.heard) + ") and rewrote the selection. " + std::string(appkit::KeyText::undo) + " undoes it."};
        return {false, "It typed your words instead of changing the selection. Select the text first, then start with "
                       "what to do: “make this…”, “turn this into…”, “fix…”. Press " + std::string(appkit::KeyText::undo) + " and try again."};
    case VoiceCommand::read: return readVerdict(t, phrase, settings);
    // Takes the remaining commands, including those without a result name.
    default: return optionalVerdict(t, command, phrase, settings);
    }
}

}  // namespace quendra

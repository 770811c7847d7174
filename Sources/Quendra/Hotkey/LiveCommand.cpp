/*
 * Finds a voice command in the live text of a wake-started recording and decides when it has
 * stayed the same long enough to act on. The spotted intent is passed to holds at every live
 * check, also when there is none, because that is what restarts the wait. The label function
 * stands apart and keeps no state.
 */
#include "Sources/Quendra/Hotkey/LiveCommand.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/SpokenCommand.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {
namespace {

// Just under 0.4 s, so a check 400 ms after the first one already counts.
constexpr double kHoldSeconds = 0.399;
// A name of four words is still accepted; five or more make the text no command.
constexpr size_t kMostAppNameWords = 4;

}  // namespace

std::optional<LiveCommand::Intent> LiveCommand::spot(std::string_view text, bool startedByWake,
                                                     std::string_view wakePhrase,
                                                     const std::set<VoiceCommand>& enabledCommands,
                                                     const std::map<VoiceCommand, std::string>& commandPhrases) {
    if (!startedByWake) return std::nullopt;
    auto matches = spotPhrase(text, wakePhrase, 2);
    std::string commandText = matches.empty() ? std::string(text) : matches.front().rest;
    if (enabledCommands.empty()) return std::nullopt;
    auto command = SpokenCommand::parse(commandText, enabledCommands, commandPhrases,
                                        SpokenCommand::builtInPrivacyPhrases());
    if (!command) return std::nullopt;
    // A long "switch to" name is a sentence that happens to begin like the command.
    if (auto* app = std::get_if<SpokenCommand::SwitchApp>(&command->value);
        app && splitWords(unicode::lowercased(app->spoken)).size() > kMostAppNameWords)
        return std::nullopt;
    // The key ignores differences in case and punctuation between live texts, while the last field
    // keeps the command as heard.
    return Intent{wordKey(commandText), Intent::Action::command, false, commandText};
}

bool LiveCommand::needsFinalTranscript(std::string_view said, const std::set<VoiceCommand>& enabledCommands,
                                       const std::map<VoiceCommand, std::string>& commandPhrases) {
    auto command = SpokenCommand::parse(said, enabledCommands, commandPhrases, SpokenCommand::builtInPrivacyPhrases());
    return command && (std::holds_alternative<SpokenCommand::SwitchApp>(command->value) ||
                       std::holds_alternative<SpokenCommand::Privacy>(command->value));
}

bool LiveCommand::holds(const std::optional<Intent>& intent, Clock::time_point now) {
    if (!intent) {
        last.clear();
        since.reset();
        return false;
    }
    std::string key = std::string(foundation::rawValue(intent->action)) + ": " + intent->words;
    // Other words or another action start the wait again, so the first sight of a command is never
    // enough.
    if (key != last || !since) {
        last = std::move(key);
        since = now;
        return false;
    }
    // The start time stays put, so later checks of the same intent keep returning true until it
    // changes or vanishes.
    return std::chrono::duration<double>(now - *since).count() >= kHoldSeconds;
}

std::string readAloudLabel(std::string_view text, bool generic) {
    if (generic) return "Read aloud…";
    // Text made of punctuation alone leaves just the ellipsis.
    return unicode::uppercasingFirstCharacter(unicode::trimmedWhitespaceAndPunctuation(text)) + "…";
}

}  // namespace quendra

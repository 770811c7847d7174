#pragma once
// The application delegate's operations on voice commands and the live line: the spoken privacy
// command, the privacy switch it shares with links, the language check of a live line and why
// "delete that" cannot undo. Holds what they need; all of it runs on the main loop.
#include "Sources/Quendra/Hotkey/IdleSend.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace foundation {
class Executor;
class LanguagePreferences;
}  // namespace foundation

namespace quendra {

class Settings;

class AppDelegate {
public:
    // The report of a handled voice command.
    struct CommandDone {
        std::string kind;
        bool ok = false;
        std::string log;
        std::string detail;
        bool switched = false;
        bool operator==(const CommandDone&) const = default;
    };

    // `mainQueue` is the main loop's queue; `languages` the user's preferred languages.
    AppDelegate(Settings& settings, foundation::Executor& mainQueue, const foundation::LanguagePreferences& languages);

    // Turns wake-phrase listening off (the stored setting, which the listener follows) and logs
    // it with the source ("link", "voice command").
    void privacyListeningOff(std::string_view source);

    // On the main loop: reads the candidate as a spoken command; for the privacy command turns
    // listening off and hands `done` its report; for any other text hands `done` nothing and
    // changes nothing. `done` runs on the main loop.
    void handlePrivacyCommand(std::string candidate, std::set<VoiceCommand> enabledCommands,
                              std::map<VoiceCommand, std::string> commandPhrases,
                              std::function<void(std::optional<CommandDone>)> done);

    // False, with a log line, when a re-recognized live line is in a language the user does not
    // use: the bar then keeps the line it shows.
    bool liveLineFits(std::string_view line) const;

    // Why "delete that" cannot undo the last dictation; nothing when it can.
    static std::optional<std::string> undoReason(const IdleSend::Outcome& outcome);

private:
    Settings& settings_;
    foundation::Executor& mainQueue_;
    const foundation::LanguagePreferences& languages_;
};

}  // namespace quendra

#pragma once
// A voice command said right after the wake phrase in the live text of a wake-started recording,
// held until it has stayed the same for about 0.4 s of live checks, and the bar's label for a
// pending read request. Main thread only.
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quendra {

struct LiveCommand {
    using Clock = std::chrono::system_clock;

    struct Intent {
        enum class Action { command, read };
        std::string words;  // the command's words, lower-cased, single-spaced
        Action action = Action::command;
        bool alone = false;
        std::string said;  // the command as heard
        bool operator==(const Intent&) const = default;
    };

    std::string last;                       // the key seen at the last check, empty for none
    std::optional<Clock::time_point> since;  // when that key was first seen
    bool operator==(const LiveCommand&) const = default;

    // The command said after the wake phrase (or as the whole text) of a wake-started recording.
    static std::optional<Intent> spot(std::string_view text, bool startedByWake, std::string_view wakePhrase,
                                      const std::set<VoiceCommand>& enabledCommands,
                                      const std::map<VoiceCommand, std::string>& commandPhrases);

    // The command is switching to an application or the privacy command: it waits for the
    // final transcript rather than acting on the live text.
    static bool needsFinalTranscript(std::string_view said, const std::set<VoiceCommand>& enabledCommands,
                                     const std::map<VoiceCommand, std::string>& commandPhrases);

    // Notes this check's intent; true when the same intent has been seen for 0.399 s or more.
    bool holds(const std::optional<Intent>& intent, Clock::time_point now);
};

// "Read aloud…" for the generic request; else the text trimmed of white space and punctuation,
// its first character upper-cased, followed by "…".
std::string readAloudLabel(std::string_view text, bool generic);

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::LiveCommand::Intent::Action> {
    static constexpr std::array<std::string_view, 2> names{"command", "read"};
};

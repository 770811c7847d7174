#pragma once
// One finished dictation as the guided practice sees it (read from the "QuendraDictationHeard"
// notification) and its verdict for the practised command: whether it counts as a good try and
// one line telling the user what was heard and what to do differently. Pure apart from reading
// the wake phrase and the practised command's phrase from the settings.
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

class Settings;

struct PracticeTry {
    std::string heard;
    std::string end = "none";  // "send", "finish", "contradicted" or "none"
    std::optional<std::string> endPhrase;
    std::string outcome;  // "pasted", "rewritten", "read-aloud", "command:privacy", "command-failed:tab", ...
    std::string detail;
    bool wake = false;
    bool handsFree = false;
    bool operator==(const PracticeTry&) const = default;

    // A missing key or a value of another type takes the default above.
    static PracticeTry fromUserInfo(const std::map<std::string, std::any>& userInfo);

    struct Verdict {
        bool ok = false;
        std::string message;
        bool operator==(const Verdict&) const = default;
    };
    // `phrase` is the practised command's phrase in force.
    static Verdict feedback(const PracticeTry& attempt, VoiceCommand command, std::string_view phrase,
                            const Settings& settings);
    // The last heard words when they differ from the phrase's words ("power sand" for "power send").
    static std::optional<std::string> misheardTail(const PracticeTry& attempt, std::string_view phrase);
};

// The result name of a command in outcomes ("switch-app", "privacy"); empty for the others.
std::string_view commandResultName(VoiceCommand command);

}  // namespace quendra

#pragma once
// Reading a dictation as a spoken command. Of the command kinds only the privacy command is
// read from text; the others are values the code carrying out commands accepts.
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quendra {

enum class VoiceSetting { autoRead, sounds, powerFirst, sendPhrase, readAloud, liveText, bar, cleanup };

struct SpokenCommand {
    struct TabTarget {
        enum class Kind { number, matching, next, previous, last };
        Kind kind = Kind::next;
        int64_t number = 0;    // number
        std::string matching;  // matching
        bool operator==(const TabTarget&) const = default;
    };
    struct SwitchApp { std::string spoken; bool strict = false; bool operator==(const SwitchApp&) const = default; };
    struct Tab { TabTarget target; bool operator==(const Tab&) const = default; };
    struct RunShortcut { std::string name; bool operator==(const RunShortcut&) const = default; };
    struct WebSearch { std::string query; bool operator==(const WebSearch&) const = default; };
    struct Setting { VoiceSetting setting; bool on = false; bool operator==(const Setting&) const = default; };
    struct GoBack { bool operator==(const GoBack&) const = default; };
    struct GoForward { bool operator==(const GoForward&) const = default; };
    struct Cancel { bool operator==(const Cancel&) const = default; };
    struct Privacy { bool operator==(const Privacy&) const = default; };
    struct NewTab { bool operator==(const NewTab&) const = default; };
    struct MacSearch { bool operator==(const MacSearch&) const = default; };

    std::variant<SwitchApp, Tab, RunShortcut, WebSearch, Setting, GoBack, GoForward, Cancel,
                 Privacy, NewTab, MacSearch>
        value;
    bool operator==(const SpokenCommand&) const = default;

    static const std::vector<std::string>& builtInPrivacyPhrases();

    // The privacy command when the text opens with a privacy phrase (exactly, or by similarity
    // for phrases of 8 letters or more) and privacy is enabled; otherwise nothing.
    static std::optional<SpokenCommand> parse(std::string_view text, const std::set<VoiceCommand>& enabled,
                                              const std::map<VoiceCommand, std::string>& phrases,
                                              const std::vector<std::string>& builtInPhrases);
    // The part of a dictation read as a command.
    static std::optional<std::string> commandText(std::string_view text, bool withoutCommandWord,
                                                  std::string_view commandWord, bool anyCommandEnabled,
                                                  bool fallBackToWholeText);
    // Adds the user's phrase for the command unless the list already holds it in another spelling.
    static void mergePhrase(std::vector<std::string>& phraseList, VoiceCommand command,
                            const std::map<VoiceCommand, std::string>& phrases);
};

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::VoiceSetting> {
    static constexpr std::array<std::string_view, 8> names{
        "autoRead", "sounds", "powerFirst", "sendPhrase", "readAloud", "liveText", "bar", "cleanup"};
};

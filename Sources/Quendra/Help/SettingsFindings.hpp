#pragma once
// The settings findings of Get Help: six rules over a live settings snapshot, each recognising
// one setting or state that stops dictation (listening off, no accessibility permission, no
// microphone, commands that must start with the command word, sounds off, the speech model not
// ready). A finding shows when its rule applies and the question is about its topic, or when the
// rule is one that always shows. Pure functions.
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/LiveSettings.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

enum class Topic { power, typing, mic, command, sounds };
std::string rawValue(Topic topic);
std::optional<Topic> topicFromRawValue(std::string_view text);
inline constexpr Topic kAllTopics[] = {Topic::power, Topic::typing, Topic::mic, Topic::command, Topic::sounds};

enum class SettingsFix { turnOnPower, openAccessibility, chooseMicrophone, showCommandsSetting, turnOnSounds, retryModel };
std::string rawValue(SettingsFix fix);
std::optional<SettingsFix> settingsFixFromRawValue(std::string_view text);

struct SettingsFinding {
    std::string id;
    std::string title;
    std::string why;
    std::optional<SettingsFix> fix;
    std::optional<std::string> hint;
    bool operator==(const SettingsFinding&) const = default;
};

struct SettingsRule {
    std::string id;
    std::optional<Topic> topic;
    std::function<bool(const LiveSettings&)> always;
    std::function<bool(const LiveSettings&)> bad;
    std::function<SettingsFinding(const LiveSettings&)> card;
};

const std::vector<SettingsRule>& settingsRules();
// One pattern per topic, in topic order; "{wake}" stands for the wake phrase.
const std::vector<std::pair<Topic, Pattern>>& topicPatterns();

std::set<Topic> settingsTopic(std::string_view question, std::string_view wakePhrase);
std::vector<SettingsFinding> settingsFindings(const LiveSettings& live, std::string_view question,
                                              std::optional<Topic> extraTopic);

}  // namespace quendra::GetHelp

#pragma once
// Answer ids: the short names of Get Help's possible answers. Besides the ids of the how-to
// entries and choices there are fixed ids for the settings answers and for groups of log
// problems; this is that vocabulary, with their related log rules and display titles.
#include "Sources/Quendra/Help/SettingsFindings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra::GetHelp {

// Settings rule id to settings answer id, in rule order.
const std::vector<std::pair<std::string, std::string>>& settingsAnswerIDs();
std::optional<std::string> settingsAnswerID(std::string_view ruleID);
// Settings answer id to its topic, in order; "set-model" has none.
const std::vector<std::pair<std::string, std::optional<Topic>>>& answerTopics();
std::optional<Topic> answerTopic(std::string_view answerID);
// Log problem id to built-in log rule ids, in order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& logAnswerRules();

std::vector<std::string> relatedRules(std::string_view answerID);
// A how-to entry's title, else the fixed label, else the id itself.
std::string answerLabel(std::string_view answerID);

}  // namespace quendra::GetHelp

#pragma once
// The answer cards under Get Help's lead finding: a how-to answer or a clarifying choice, the
// settings problems that belong to the question, the log's findings ranked for the question,
// and one closing card (the log is fine, there is no log, or how to reach support). Pure
// functions of their arguments and of the built-in data.
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/LiveSettings.hpp"
#include "Sources/Quendra/Help/SettingsFindings.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quendra::GetHelp {

// The guess that came with a question: confident on one answer id, or a few suggestions.
struct Confident {
    std::string id;
    bool operator==(const Confident&) const = default;
};
struct Suggest {
    std::vector<std::string> ids;
    bool operator==(const Suggest&) const = default;
};
using Guess = std::variant<Confident, Suggest>;

namespace Cards {
// `back` is the kicker of the choice an option led from; none for a direct answer.
struct HowTo {
    GetHelp::HowTo entry;
    std::optional<std::string> back;
    bool operator==(const HowTo&) const = default;
};
struct Choice {
    GetHelp::Choice choice;
    std::optional<std::string> back;
    bool operator==(const Choice&) const = default;
};
struct ChoiceCard {
    GetHelp::ChoiceCard card;
    std::optional<std::string> back;
    bool operator==(const ChoiceCard&) const = default;
};
struct Found {
    LogCheck::Finding finding;
    std::vector<LogCheck::Finding> others;
    std::vector<LogCheck::Finding> info;
    bool operator==(const Found&) const = default;
};
struct Share {
    bool stuck = false;
    bool operator==(const Share&) const = default;
};
struct Setting {
    SettingsFinding finding;
    bool operator==(const Setting&) const = default;
};
struct AlsoInLog {
    std::vector<LogCheck::Finding> findings;
    bool operator==(const AlsoInLog&) const = default;
};
struct DidYouMean {
    std::vector<std::string> ids;
    bool operator==(const DidYouMean&) const = default;
};
struct Website {
    bool operator==(const Website&) const = default;
};
struct Fine {
    bool operator==(const Fine&) const = default;
};
struct NoLog {
    bool operator==(const NoLog&) const = default;
};
struct QuietLog {
    bool operator==(const QuietLog&) const = default;
};
}  // namespace Cards

using Card = std::variant<Cards::HowTo, Cards::Choice, Cards::ChoiceCard, Cards::Found, Cards::Share, Cards::Setting,
                          Cards::AlsoInLog, Cards::DidYouMean, Cards::Website, Cards::Fine, Cards::NoLog, Cards::QuietLog>;

// The card's printed form: its kind, and for the kinds with content the ids that tell it apart
// ("setting(power-off)", "share(stuck: false)", "quietLog").
std::string printed(const Card& card);
std::string printed(const std::vector<Card>& cards);

// The finding at the top of Get Help: `key` names this sighting of it ("R5@<stamp>"), `more`
// counts the further recent findings.
struct Lead {
    LogCheck::Finding finding;
    std::string key;
    int64_t more = 0;
    bool operator==(const Lead&) const = default;
};

// A finding in plain words: at most 3 steps.
struct Plain {
    std::string why;
    std::vector<std::string> steps;
    std::optional<LogCheck::Short::Action> action;
    bool operator==(const Plain&) const = default;
};

// Log rule id to the words of a question that make its finding more likely to be meant.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ruleKeywords();
const std::vector<std::string>* keywordsOfRule(std::string_view ruleID);

// `picks` absent: the picks the question's own words make.
std::vector<Card> cards(const LogCheck::Result* result, std::string_view question, const LiveSettings* live,
                        const Guess* guess, const std::vector<int>* picks);
Card followPicks(const Choice& choice, const std::vector<int>& picks);
// Every finding of the result, those of the related rules first, then by the question's keywords
// (stable).
std::vector<LogCheck::Finding> logAnswer(const LogCheck::Result& result, std::string_view question,
                                         const std::vector<std::string>& relatedRuleIDs);
Plain plain(const LogCheck::Finding& finding, const LogCheck::Rules* rules);

}  // namespace quendra::GetHelp

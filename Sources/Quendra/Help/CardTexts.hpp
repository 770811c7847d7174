#pragma once
// The English sentences of Get Help's cards made from a log check result: which finding leads
// and the key it can be put aside under, the evidence box (seen line, evidence lines, more line),
// the share card's three texts, the quiet-log line and the checks line. Numbers are grouped the
// en_US way; dates follow the user's locale and time zone. No state, nothing fails.
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

inline constexpr double kRecentWindowSeconds = 86'400;
inline constexpr int64_t kShareBudgetBytes = 200'000;
inline constexpr const char* kChecksDate = "2026-11-06";
inline constexpr double kHighlightSeconds = 2.5;

struct ShareCardText {
    std::string copy;
    std::string log;
    std::string header;
    bool operator==(const ShareCardText&) const = default;
};

struct EvidenceLine {
    std::string text;
    std::string note;
    bool operator==(const EvidenceLine&) const = default;
};

std::string countText(int64_t count);
// An ISO 8601 stamp in the user's locale ("5 Nov, 10:00"); anything else unchanged.
std::string stampText(std::string_view stamp);
// The text between a line's first "[" (its first character) and its first "]"; empty otherwise.
std::string bracketStamp(std::string_view line);

std::optional<Lead> logFindings(const LogCheck::Result& result, const std::optional<std::string>& notNowKey);
std::string seenLine(const LogCheck::Finding& finding);
std::vector<EvidenceLine> evidenceLines(const LogCheck::Finding& finding, const LogCheck::Rules* rules);
std::optional<std::string> moreLine(const LogCheck::Finding& finding);
ShareCardText shareCardText(const LogCheck::Result& result, std::string_view note);
std::string noProblemsLine();
// The website card: a question that is no setup problem goes to the support page.
struct WebsiteCardText {
    std::string kicker, title, body;
};
const WebsiteCardText& websiteCardText();
std::string checksLine();
// The check of a log text with the built-in rules; nothing for no text, rules that did not
// load, or a text that is not a log.
std::optional<LogCheck::Result> logResult(const std::optional<std::string>& text);

}  // namespace quendra::GetHelp

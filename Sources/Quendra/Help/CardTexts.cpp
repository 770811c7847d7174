/*
 * Writes the sentences of the cards that describe a log: when a problem was seen, its evidence
 * lines, what would be shared and how current the checks are. Times are read from the bracketed
 * stamp that starts a log line, then shown in the user's locale and time zone. Where a stamp or
 * date can't be parsed or formatted, the functions fall back to plainer text instead of failing.
 * It also picks the lead finding and runs the log check itself.
 */
#include "Sources/Quendra/Help/CardTexts.hpp"

#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::GetHelp {
namespace {

// Only 1 and 2 have words of their own; 0 becomes "0 times".
std::string timesWord(int64_t count, bool capital) {
    if (count == 1) return capital ? "Once" : "once";
    if (count == 2) return capital ? "Twice" : "twice";
    return countText(count) + " times";
}

}  // namespace

std::string countText(int64_t count) {
    // The locale is fixed to match the English sentences around the number, so 1234 reads "1,234"
    // whatever the user's region.
    return foundation::formatDecimal(count, "en_US").value_or(std::to_string(count));
}

std::string stampText(std::string_view stamp) {
    auto date = foundation::parseISO8601(stamp);
    if (!date) return std::string(stamp);
    auto text = foundation::formatDateSkeleton(*date, "dMMMjjmm", foundation::currentFormattingLocale(),
                                               foundation::TimeZone::current());
    return text.value_or(std::string(stamp));
}

// Returns what stands between the first brackets: for "[ab] x" the closing one is at 3, so two
// characters are taken from position 1. A line without a leading bracket or a closing one gives an
// empty string.
std::string bracketStamp(std::string_view line) {
    if (!line.starts_with("[")) return {};
    size_t close = line.find(']');
    return close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
}

// Picks the first finding with evidence near the end of the last run and counts the other recent
// ones. The window is measured back from the run's last entry, not from the present time, so an
// old log can still have a lead.
std::optional<Lead> logFindings(const LogCheck::Result& result, const std::optional<std::string>& notNowKey) {
    std::string reference;
    if (result.lastRun && !result.lastRun->entries.empty()) reference = bracketStamp(result.lastRun->entries.back().text);
    // An empty cutoff lets every evidence line pass, because any string compares as at least the
    // empty one. Otherwise stamps are compared as text, which follows time order only while they
    // share one format.
    std::string cutoff = reference.empty() ? std::string() : LogCheck::stampMinus(reference, kRecentWindowSeconds);
    std::vector<const LogCheck::Finding*> recent;
    for (const LogCheck::Finding& finding : result.findings)
        for (const LogCheck::Line& line : finding.evidence)
            if (bracketStamp(line.text) >= cutoff) {
                recent.push_back(&finding);
                // One recent line is enough; going on would add the finding again and inflate the
                // count.
                break;
            }
    if (recent.empty()) return std::nullopt;
    const LogCheck::Finding& first = *recent.front();
    // The front line exists, since a finding gets into the list only through an evidence line. The
    // key joins rule id and stamp, so putting a lead aside hides that occurrence, and a later one
    // with another first stamp shows again.
    std::string key = first.id + "@" + bracketStamp(first.evidence.front().text);
    // Returns no lead at all here; the next recent finding does not move up.
    if (notNowKey && *notNowKey == key) return std::nullopt;
    return Lead{first, key, static_cast<int64_t>(recent.size()) - 1};
}

std::string seenLine(const LogCheck::Finding& finding) {
    std::string line = "Seen " + timesWord(finding.count, false) + " in your last run";
    if (!finding.evidence.empty())
        if (std::string stamp = bracketStamp(finding.evidence.back().text); !stamp.empty())
            line += ", newest " + stampText(stamp);
    line += ".";
    // The weekly count is added only when it exceeds the last run's. With 2 and 5 the line starts
    // "Seen twice in your last run" and ends "5 times in the last 7 days."
    if (finding.count < finding.weekCount) line += " " + timesWord(finding.weekCount, true) + " in the last 7 days.";
    return line;
}

std::vector<EvidenceLine> evidenceLines(const LogCheck::Finding& finding, const LogCheck::Rules* rules) {
    std::vector<EvidenceLine> lines;
    for (const LogCheck::Line& line : finding.evidence) {
        std::string note = "Line " + countText(line.n);
        // Only the first line names the rule, as all the lines belong to the same finding.
        if (lines.empty()) note += ". Rule " + finding.id + ", " + finding.name + " (" + finding.certainty + ")";
        lines.push_back({line.text, note});
    }
    if (const auto& earlier = finding.earlier) {
        std::string cause = "the same problem";
        // An earlier line found through another rule names that rule, or shows its id when the
        // rules are absent or don't know it.
        if (earlier->viaRule != finding.id) {
            auto rule = rules ? rules->rule(earlier->viaRule) : std::nullopt;
            cause = "rule " + earlier->viaRule + ", " + (rule ? rule->name : earlier->viaRule) + ": same cause";
        }
        lines.push_back({earlier->text, "Line " + countText(earlier->n) + ". Earlier run, " + stampText(earlier->ts) +
                                            ": " + cause + "."});
    }
    return lines;
}

std::optional<std::string> moreLine(const LogCheck::Finding& finding) {
    // Evidence may hold fewer lines than were counted: a count of 5 with 3 lines gives "and 2 more
    // like these".
    int64_t extra = finding.count - static_cast<int64_t>(finding.evidence.size());
    if (extra < 1) return std::nullopt;
    return "and " + countText(extra) + " more like " + (extra == 1 ? "this" : "these") + " in your last run.";
}

ShareCardText shareCardText(const LogCheck::Result& result, std::string_view note) {
    LogCheck::ShareText share = result.shareText(kShareBudgetBytes);
    std::string trimmed = unicode::trimmedWhitespace(note);
    std::string header = countText(share.lines) + " lines from your last run, started " +
                         (result.lastRun ? stampText(result.lastRun->start) : std::string());
    // The size is written out in the text, so it has to change together with kShareBudgetBytes.
    if (share.cut) header += " (its newest 200 KB)";
    header += ". Left out: everything you dictated. Microphones show as Device A, B; websites as <host>.";
    std::string copy = trimmed.empty() ? share.text : "Your note: " + trimmed + "\n\n" + share.text;
    // The log text is returned beside the copy text, so it can be shown without the user's note.
    return {copy, share.text, header};
}

std::string noProblemsLine() { return "Your log from the last " + std::to_string(7) + " days shows no known problems."; }

const WebsiteCardText& websiteCardText() {
    static const WebsiteCardText text{"Not a setup problem", "This one is answered on our website",
                                      "Get help checks your settings and your log for technical problems. Nothing there "
                                      "explains this, so our support page is the better place."};
    return text;
}

std::string checksLine() {
    // The checks date is a calendar day: read at noon UTC so every zone's day is the same one.
    auto date = foundation::parseISO8601(std::string(kChecksDate) + "T12:00:00Z");
    if (!date) return "Checks up to date";
    auto day = foundation::formatDateSkeleton(*date, "dMMMyyyy", foundation::currentFormattingLocale(),
                                              foundation::TimeZone::utc());
    return day ? "Checks up to date, " + *day : "Checks up to date";
}

// Gives nullopt for absent text, for rules that don't load and for text that isn't a log. A real
// log without findings still gives a result, which the cards treat differently from having no log.
std::optional<LogCheck::Result> logResult(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto rules = LogCheck::Rules::builtIn();
    if (!rules) return std::nullopt;
    LogCheck::Result result = LogCheck::check(*text, rules);
    if (result.verdict == "not-a-log") return std::nullopt;
    return result;
}

}  // namespace quendra::GetHelp

#pragma once
// The log check: the kept entries are cut into runs (one per launch) and every rule is judged
// over the last run and the last 7 days, giving a verdict and findings ranked by certainty, each
// with masked evidence. A check keeps no state and never fails.
#include "Sources/Quendra/LogCheck/LogRead.hpp"

#include <set>

namespace quendra::LogCheck {

struct RunOf {
    std::vector<EntryRef> entries;
    EntryRef start;
    std::optional<std::string> version;
    bool updated = false;
};

struct Run {
    std::string start;
    std::optional<std::string> version;
    std::vector<Line> entries;  // (n, shown text)
    bool operator==(const Run&) const = default;
};

struct Hit {
    int64_t count = 0;
    int64_t weekCount = 0;
    std::vector<EntryRef> evidence;  // the last three problem entries, oldest first
    EntryRef earlier;                // may be null
    std::optional<std::string> earlierVia;
};

struct Earlier {
    int64_t n = 0;
    std::string ts;
    std::string text;
    std::string viaRule;
    bool operator==(const Earlier&) const = default;
};

struct Finding {
    std::string id, certainty, name, title, why;
    std::vector<std::string> steps;
    std::vector<std::string> tips;
    bool escalate = false;
    int64_t count = 0;
    int64_t weekCount = 0;
    std::vector<Line> evidence;
    std::optional<Earlier> earlier;
    std::vector<std::string> related;
    bool operator==(const Finding&) const = default;

    static Finding make(const Rule& rule, const Hit& hit, std::vector<std::string> tips, const ShownText& shown,
                        const std::set<std::string>& holding);
};

struct ShareText {
    std::string text;
    int64_t lines = 0;
    int64_t bytes = 0;
    bool cut = false;
    bool operator==(const ShareText&) const = default;
};

struct Result {
    std::string verdict;  // "not-a-log", "none", "found" or "likely"
    std::vector<Finding> findings;
    std::vector<Finding> info;
    int64_t runs = 0;
    int64_t weekRuns = 0;
    std::optional<Run> lastRun;
    int64_t lines = 0, before = 0, kept = 0, dropped = 0, devices = 0;
    int64_t checks = 0;
    double ms = 0;

    // The last run's lines, newest kept first, within `budget` bytes (a line feed counted per line).
    ShareText shareText(int64_t budget) const;
};

// "certain" 0, "likely" 1, "info" 2, anything else 1.
int certaintyRank(std::string_view certainty);
std::vector<RunOf> runs(const std::vector<EntryRef>& entries);
const Pattern& launchRoutePattern();
std::optional<Hit> evaluate(const Rule& rule, const std::vector<EntryRef>& lastRun, bool updated,
                            const std::vector<EntryRef>& week, const Entry& start);
// With `skipRules` the log is read and counted but no rule is judged.
Result check(std::string_view text, const std::shared_ptr<const Rules>& rules, bool skipRules = false);

}  // namespace quendra::LogCheck

#pragma once
// The log-check summary: a fixed, time-free JSON picture of one check's result, the same shape
// the website's log checker writes, so the two can be compared; the command-line mode that
// prints it for log files; and the comparison that names the first difference.
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quendra::LogCheck {

inline constexpr int64_t kShareBudget = 200'000;

nlohmann::json summary(const Result& result);
nlohmann::json findingSummary(const Finding& finding);
nlohmann::json runSummary(const Run& run);
// On one line, keys sorted at every level, "/" not escaped; nothing when it can't be written.
std::optional<std::string> summaryText(const nlohmann::json& value);

// Nothing when equal; else where and how they first differ (true/false compare as numbers).
std::optional<std::string> firstDifference(const nlohmann::json& got, const nlohmann::json& want,
                                           const std::string& path);

struct CommandOutcome {
    bool succeeded = false;
    std::string printed;  // the one line the mode prints
};
// The summaries of the log files, keyed by file name: "can't read <path>" for the first file
// that is missing, not a regular file, larger than 64 MiB or not UTF-8.
CommandOutcome summaryCommand(const std::vector<std::string>& paths);

}  // namespace quendra::LogCheck

// A log file through `--log-check-summary`: its summary, or "can't read <path>" for a file that is not
// UTF-8. A summary is one line of JSON, keyed by the file's name.
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzharness::asFile(data, size, "Quendra.log");
    const auto outcome = quendra::LogCheck::summaryCommand({file.string()});
    if (!outcome.printed.ends_with('\n') || outcome.printed.find('\n') != outcome.printed.size() - 1) std::abort();
    if (!outcome.succeeded) {
        if (!outcome.printed.starts_with("can't read ")) std::abort();
        return 0;
    }
    const auto summary = nlohmann::json::parse(outcome.printed, nullptr, false);
    if (summary.is_discarded() || !summary.is_object() || !summary.contains("Quendra.log")) std::abort();
    return 0;
}

#pragma once
// The developer modes that measure the language-model formatting: --paragraph-bench,
// --correction-bench and --paragraph-demo. Without a model server each says so and ends
// with status 0; a benchmark that cannot go on (an unreadable history, a recording that does
// not convert) says why on standard error, status 1.
#include <optional>
#include <string>
#include <vector>

namespace quendra::ParagraphBench {

// A count word: digits with an optional leading "+" or "-"; a negative count is no count.
std::optional<long> countArgument(const std::string& word);

// The modes' bodies; each returns the exit status.
int runParagraphBenchMode(const std::vector<std::string>& arguments);
int runCorrectionBenchMode(const std::vector<std::string>& arguments);
int runParagraphDemoMode(const std::vector<std::string>& arguments);

}  // namespace quendra::ParagraphBench

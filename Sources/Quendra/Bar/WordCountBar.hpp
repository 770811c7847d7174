#pragma once
// The bar's part of the word-count self-test: live texts shown one after another on a fresh bar
// with its count on, the count its corner shows after each, and where it went down.
#include <cstdint>
#include <string>
#include <vector>

namespace quendra::WordCount {

struct BarRun {
    std::vector<int64_t> counts;     // the number the corner begins with; -1 without one
    std::vector<std::string> drops;  // "<earlier>→<later>" for each fall
};

BarRun renderBarForTest(const std::vector<std::string>& texts);

}  // namespace quendra::WordCount

#pragma once
// Thins download progress to whole percents: of the fractions reported (from any thread), only
// the first of each whole percent passes, so the main loop hears of a download at most once per
// percent however often the downloader reports.
#include <mutex>

namespace quendra {

class PercentGate {
public:
    // True when the whole percent of `fraction` (truncated toward zero) differs from the last one
    // let through; the first report always passes. A fraction that is not a number never passes.
    bool pass(double fraction);

    // The whole percent of a fraction, truncated toward zero (0.4299 is 42). A hair is added
    // first so that a fraction such as 0.29, stored just under itself, still reads 29.
    static int wholePercent(double fraction);

private:
    std::mutex lock_;
    int last_ = -1;
};

}  // namespace quendra

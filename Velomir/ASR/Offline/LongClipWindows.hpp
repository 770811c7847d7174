#pragma once
// Clips longer than an offline recognizer's window: cut into windows of a fixed length that
// start every `hop` samples, each window's tokens recognized alone, then joined where the end of
// the text so far and the start of the next window repeat the same run of tokens.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velomir {

struct ClipWindow {
    std::size_t start = 0;
    std::size_t end = 0;  // one past the last sample
    bool operator==(const ClipWindow&) const = default;
};

// [0, min(count, length)), then windows starting at hop, 2 hop, … until the first one that
// reaches the end of the clip. An empty clip is one empty window; `hop` must be at least 1 and at
// most `length` (std::invalid_argument otherwise).
std::vector<ClipWindow> clipWindows(std::size_t count, std::size_t length, std::size_t hop);

// `previous` followed by `next`, less the tokens of `next` up to the end of the longest run of
// equal tokens that the last `searchWindow` tokens of `previous` and the first `searchWindow` of
// `next` share, when that run holds at least `minOverlap` tokens; with a shorter run (or none)
// `next` is appended whole. `previous` is never shortened.
std::vector<std::int64_t> mergeWindowTokens(const std::vector<std::int64_t>& previous,
                                            const std::vector<std::int64_t>& next, int searchWindow,
                                            int minOverlap);

}  // namespace velomir

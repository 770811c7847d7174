#pragma once
// The token seam between neighbouring windows of a stream: the new window's leading tokens that
// repeat the previous window's last tokens, found by token id and, when known, global frame.
#include "Velomir/ASR/TimedToken.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace velomir {

class AppLogger;

struct SeamOverlapRemoval {
    std::vector<int> tokens;  // the current tokens without their first `removedCount`
    std::size_t removedCount = 0;
    bool operator==(const SeamOverlapRemoval&) const = default;
};

// Each token with the timestamp at its index when `timestamps` has exactly as many elements,
// else with an unknown position.
std::vector<TimedToken> makeTimedTokens(std::span<const int> tokens,
                                        std::optional<std::span<const int>> timestamps);

// Removes the head of `currentTokens` that repeats the end of `previousTokens`: first a sentence
// mark written at the end of one window and again at the start of the next (ids of
// `punctuationTokenIds`, else the default set), then the longest exact suffix-prefix overlap of
// 2 to `maxOverlap` tokens, else a repeated run of 2 to 15 of the last previous tokens that
// starts within the first `boundarySearchFrames` current tokens (the tokens before it go too).
// Timestamps are global frames; lists of another length than their tokens count as unknown.
// The caller drops the same number of its current timestamps and confidences. Matches are
// logged at debug level.
SeamOverlapRemoval removeSeamOverlap(std::span<const int> previousTokens,
                                     std::span<const int> currentTokens, int maxOverlap,
                                     std::optional<std::span<const int>> previousTimestamps,
                                     std::optional<std::span<const int>> currentTimestamps,
                                     int timeTolerance,
                                     const std::set<std::int64_t>* punctuationTokenIds,
                                     int boundarySearchFrames, const AppLogger& logger);

}  // namespace velomir

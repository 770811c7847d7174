/*
 * Both searches try run lengths from the longest possible down to 2 and return at the first hit,
 * which makes that hit the longest. They share one comparison of two equally long runs; they
 * differ in where a run may start.
 */
#include "Velomir/ASR/SequenceMatchers.hpp"

#include <algorithm>

namespace velomir {
namespace {

// Compares position by position; runs of unequal length don't match.
bool runsMatch(std::span<const TimedToken> left, std::span<const TimedToken> right,
               std::int64_t tolerance) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [tolerance](const TimedToken& a, const TimedToken& b) {
                          return a.matches(b, tolerance);
                      });
}

}  // namespace

std::optional<SequenceMatch> findSuffixPrefixOverlap(std::span<const TimedToken> previous,
                                                     std::span<const TimedToken> current,
                                                     int maxOverlap, std::int64_t tolerance) {
    const int previousCount = static_cast<int>(previous.size());
    const int currentCount = static_cast<int>(current.size());
    // The minimum keeps `last` and `first` within both spans. For 1 2 3 4 and 3 4 5, length 3
    // fails and length 2 gives {2, 0, 2}.
    for (int length = std::min({previousCount, currentCount, maxOverlap}); length >= 2; --length) {
        if (runsMatch(previous.last(length), current.first(length), tolerance))
            return SequenceMatch{previousCount - length, 0, length};
    }
    return std::nullopt;
}

std::optional<SequenceMatch> findDuplicateSequence(std::span<const TimedToken> previous,
                                                   std::span<const TimedToken> current,
                                                   int maxLength, int boundarySearch,
                                                   std::int64_t tolerance) {
    const int previousCount = static_cast<int>(previous.size());
    const int currentCount = static_cast<int>(current.size());
    if (previousCount < 2 || currentCount < 2) return std::nullopt;
    // With 5 previous tokens and a `maxLength` of 3, starts begin at index 2.
    const int firstLeftStart = std::max(0, previousCount - maxLength);
    for (int length = std::min(currentCount, maxLength); length >= 2; --length) {
        // Only the start is bounded, so a run may reach past `boundarySearch`. Four current tokens
        // and length 2 allow starts 0 to 2.
        const int rightStarts = std::min(currentCount - length + 1, boundarySearch);
        for (int left = firstLeftStart; left <= previousCount - length; ++left) {
            for (int right = 0; right < rightStarts; ++right) {
                if (runsMatch(previous.subspan(left, length), current.subspan(right, length),
                              tolerance))
                    return SequenceMatch{left, right, length};
            }
        }
    }
    return std::nullopt;
}

}  // namespace velomir

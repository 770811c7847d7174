#pragma once
// The two token matchers that find where a new window repeats the end of the previous one.
// Both are pure; an empty result means no repetition of two or more tokens was found.
#include "Velomir/ASR/SequenceMatch.hpp"
#include "Velomir/ASR/TimedToken.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace velomir {

// The longest run (at most `maxOverlap`, at least 2 tokens) that ends `previous` and starts
// `current`, matched position by position within `tolerance` frames.
std::optional<SequenceMatch> findSuffixPrefixOverlap(std::span<const TimedToken> previous,
                                                     std::span<const TimedToken> current,
                                                     int maxOverlap, std::int64_t tolerance);

// A run of 2 to `maxLength` tokens that lies in the last `maxLength` tokens of `previous` and
// starts within the first `boundarySearch` positions of `current`. Longer runs win, then the
// earlier start in `previous`, then the earlier start in `current`. A `boundarySearch` of 0 or
// less searches nothing.
std::optional<SequenceMatch> findDuplicateSequence(std::span<const TimedToken> previous,
                                                   std::span<const TimedToken> current,
                                                   int maxLength, int boundarySearch,
                                                   std::int64_t tolerance);

}  // namespace velomir

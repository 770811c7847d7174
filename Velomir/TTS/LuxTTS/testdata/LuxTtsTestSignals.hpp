#pragma once
// For tests: token ids that are neither breaks nor pauses, and 48 kHz audio of tone bursts.
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace velomir::testing {

// `count` ids from 9 on: letters in the generated tokens.txt (0 to 8 are the pad, the space and
// the seven pause marks).
inline std::vector<std::int32_t> letterTokens(std::size_t count) {
    std::vector<std::int32_t> ids(count);
    std::iota(ids.begin(), ids.end(), 9);
    return ids;
}

// `totalMs` of 48 kHz silence with a 1 kHz tone of amplitude 0.5 in each [start, end) in ms.
inline std::vector<float> toneBursts(std::size_t totalMs, const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    std::vector<float> samples(totalMs * 48, 0.0f);
    for (const auto& [start, end] : spans)
        for (std::size_t n = start * 48; n < end * 48; ++n) samples[n] = 0.5f * float(std::sin(double(n) * 0.1309));
    return samples;
}

}  // namespace velomir::testing

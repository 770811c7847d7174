/*
 * Flags each frame whose window holds only zero samples, assuming silence until a non-zero sample
 * is met.
 */
#include "Velomir/Foundation/Audio/ZeroFrameFlags.hpp"

#include <algorithm>

namespace velomir {

std::vector<bool> zeroFrameFlags(const float* samples, std::int64_t count, std::int64_t frameCount) {
    // A negative frame count gives an empty result; cast unclamped, it would become a huge size.
    std::vector<bool> flags(static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0)), true);
    for (std::int64_t t = 0; t < frameCount; ++t) {
        const std::int64_t from = std::min(count, 160 * t);
        const std::int64_t to = std::min(count, 160 * t + 400);
        for (std::int64_t i = from; i < to; ++i)
            if (!(samples[i] == 0.0f)) {
                flags[static_cast<std::size_t>(t)] = false;
                break;
            }
    }
    return flags;
}

}  // namespace velomir

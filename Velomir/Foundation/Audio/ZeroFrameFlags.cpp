#include "Velomir/Foundation/Audio/ZeroFrameFlags.hpp"

#include <algorithm>

namespace velomir {

std::vector<bool> zeroFrameFlags(const float* samples, std::int64_t count, std::int64_t frameCount) {
    if (frameCount <= 0) return {};
    // Non-zero samples before each index (not-a-number counts, -0 does not), so every frame is
    // one comparison whatever its overlap with the next.
    std::vector<std::int64_t> nonZeroBefore(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)) + 1, 0);
    for (std::int64_t i = 0; i < count; ++i)
        nonZeroBefore[std::size_t(i) + 1] = nonZeroBefore[std::size_t(i)] + (samples[i] == 0.0f ? 0 : 1);
    std::vector<bool> flags(static_cast<std::size_t>(frameCount));
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        const std::int64_t from = std::min(count, 160 * frame);
        const std::int64_t to = std::min(count, from + 400);
        flags[std::size_t(frame)] = nonZeroBefore[std::size_t(to)] == nonZeroBefore[std::size_t(from)];
    }
    return flags;
}

}  // namespace velomir

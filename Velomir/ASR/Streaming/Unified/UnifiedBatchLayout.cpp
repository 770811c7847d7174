/*
 * Splits a recording into overlapping windows with integer arithmetic, where dividing before
 * multiplying by frameSamples gives the rounding to whole frames.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedBatchLayout.hpp"

#include <algorithm>

namespace velomir {

// At 16 kHz, 240000 / 1280 = 187 frames.
std::int64_t UnifiedBatchLayout::windowSamples() const {
    return config.frameSamples * (15 * config.sampleRate / config.frameSamples);
}

std::int64_t UnifiedBatchLayout::overlapSamples() const {
    return config.frameSamples * (std::min(windowSamples() / 2, 2 * config.sampleRate) / config.frameSamples);
}

std::vector<std::int64_t> UnifiedBatchLayout::windowStarts(std::int64_t totalSamples) const {
    if (totalSamples < 1) return {};
    std::vector<std::int64_t> starts{0};
    const auto stride = strideSamples(), overlap = overlapSamples();
    // A frame longer than 15 s makes the window zero, and a zero stride would never end the loop.
    if (stride <= 0) return starts;
    for (std::int64_t start = stride; start < totalSamples; start += stride)
        if (start + overlap < totalSamples) starts.push_back(start);
    return starts;
}

}  // namespace velomir

#pragma once
// The offline Unified recognizer's windows over a whole recording: 15 s rounded down to whole
// encoder frames (239360 samples at 16 kHz), overlapping by 2 s (never more than half a window)
// rounded down to whole frames (32000), so they start every 207360 samples. A window is added
// only while it reaches past the end of the one before, so N samples make
// max(1, ceil((N - overlap) / stride)) windows.
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include <cstdint>
#include <vector>

namespace velomir {

struct UnifiedBatchLayout {
    UnifiedConfig config;

    std::int64_t windowSamples() const;
    std::int64_t overlapSamples() const;
    std::int64_t strideSamples() const { return windowSamples() - overlapSamples(); }
    // The first sample of every window; none for no samples.
    std::vector<std::int64_t> windowStarts(std::int64_t totalSamples) const;
};

}  // namespace velomir

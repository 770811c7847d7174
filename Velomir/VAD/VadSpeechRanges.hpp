#pragma once
// Cutting a sequence of per-chunk speech probabilities into padded speech ranges: start and end
// thresholds, minimum speech and silence, and splitting of over-long speech at the best pause.
#include "Velomir/VAD/VadSegmentationConfig.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace velomir::VadSegmentation {

struct SampleRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const SampleRange&) const = default;
};

// Probability i belongs to the chunk starting at sample 4096 × i; `totalSamples` is the audio's
// length. Pure; the config must be valid (validate() throws otherwise).
std::vector<SampleRange> speechRanges(std::span<const float> probabilities,
                                      std::int64_t totalSamples,
                                      const VadSegmentationConfig& config, float startThreshold);

}  // namespace velomir::VadSegmentation

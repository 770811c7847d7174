#pragma once
// Decoding of one segmentation frame: log-softmax of the class scores, the winning powerset
// class and its speakers, and the statistics the stage reports at the end of a run.
#include "Velomir/Foundation/AppLogger.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

// Local speakers of each powerset class of a three-speaker window.
const std::vector<std::vector<int>>& segmentationPowerset();

struct SegmentationStatistics {
    std::array<std::int64_t, 8> winningClassCounts{};
    std::array<float, 8> classProbabilitySums{};
    std::int64_t speechMaskFrames = 0;
    std::int64_t speakerFrames = 0;
    double winningProbabilitySum = 0;
    double emptyClassProbabilitySum = 0;
    double minimumWinningProbability = 1.0;
    double maximumWinningProbability = 0.0;
    std::array<std::int64_t, 9> histogram{};
    std::int64_t windowsSent = 0;
    double preparationSeconds = 0;
    double predictionSeconds = 0;

    static constexpr std::array<double, 9> thresholds = {0.5, 0.7, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995, 0.999};

    // The debug lines and the timing line of a finished run (the timing line is also returned,
    // empty when no window was sent).
    std::string log(const AppLogger& logger, std::int64_t frames, std::int64_t windows,
                    double frameDuration) const;
};

struct DecodedFrame {
    std::vector<float> logProbs;
    std::vector<float> speakerWeights;  // three values, 1.0 for each active speaker
};

// Decodes one frame's class scores and counts it in `statistics`.
DecodedFrame decodeSegmentationFrame(std::span<const float> scores, float speechOnsetThreshold,
                                     SegmentationStatistics& statistics);

}  // namespace velomir

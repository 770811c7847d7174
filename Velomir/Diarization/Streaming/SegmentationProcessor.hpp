#pragma once
// Runs the speaker segmentation model ("pyannote_segmentation.mlmodelc") over one 10 s window of
// 16 kHz audio and turns each frame's seven powerset scores (nobody, one of three local
// speakers, one of their three pairs) into the activity of the three local speakers: the best
// class of the frame (the lowest on ties) switches its speakers to 1, the others stay 0. Keeps
// no state between calls.
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class ANEMemoryOptimizer;

class SegmentationProcessor {
public:
    static constexpr std::int64_t powersetClasses = 7;
    static constexpr std::int64_t localSpeakers = 3;

    // activity[batch][frame][speaker], values 0 or 1; one batch.
    using Activity = std::vector<std::vector<std::vector<float>>>;

    SegmentationProcessor();

    const AppLogger& logger() const noexcept { return logger_; }

    // The model reads "audio" [1, 1, chunkSize]: the chunk's first chunkSize samples, zeros after
    // a shorter one. Throws DiarizerError::memoryAllocationFailed, the model's error, and
    // processingFailed for a missing "segments" output or one not shaped [1, frames >= 1, 7].
    Activity getSegments(std::span<const float> audioChunk, const coreml::MLModel& segmentationModel,
                         std::int64_t chunkSize = 160000) const;

private:
    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace velomir

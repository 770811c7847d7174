#pragma once
// What one chunk hands a diarizer timeline (its finalized and tentative per-frame predictions,
// flat and frame-major: slot s of frame f at f × numSpeakers + s) and what the timeline answers.
#include "Velomir/Diarization/EndToEnd/DiarizerSegment.hpp"

#include <cstdint>
#include <vector>

namespace velomir {

struct DiarizerChunkResult {
    std::vector<float> finalizedPredictions;
    std::int64_t finalizedFrameCount = 0;
    std::int64_t startFrame = 0;  // the absolute frame of the first finalized frame
    std::vector<float> tentativePredictions;  // the look-ahead after the finalized frames
    std::int64_t tentativeFrameCount = 0;

    static DiarizerChunkResult make(std::int64_t startFrame, std::vector<float> finalizedPredictions,
                                    std::int64_t finalizedFrameCount, std::vector<float> tentativePredictions,
                                    std::int64_t tentativeFrameCount);

    std::int64_t finalizedEndFrame() const { return startFrame + finalizedFrameCount; }
    // The value of `speaker` at the chunk-relative `frame`; 0 outside the frames or slots.
    float finalizedPrediction(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;
    float tentativePrediction(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;
};

struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;  // finalized by this chunk, slot by slot
    std::vector<DiarizerSegment> tentativeSegments;  // every tentative segment now
    DiarizerChunkResult chunkResult;
};

}  // namespace velomir

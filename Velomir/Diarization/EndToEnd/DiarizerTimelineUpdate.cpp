/*
 * Packs one chunk's predictions and looks up single values in them. Both lookups share one
 * bounds-checked helper and differ only in the array and frame count they pass to it.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineUpdate.hpp"

namespace velomir {
namespace {

float prediction(const std::vector<float>& values, std::int64_t frames, std::int64_t speaker, std::int64_t frame,
                 std::int64_t numSpeakers) {
    // The slot has to be checked on its own: with 2 slots, slot 2 of frame 0 would otherwise give
    // index 2, which is slot 0 of frame 1.
    if (speaker < 0 || speaker >= numSpeakers || frame < 0 || frame >= frames) return 0;
    const auto index = static_cast<std::size_t>(frame) * static_cast<std::size_t>(numSpeakers) +
                       static_cast<std::size_t>(speaker);
    // The frame count is stored separately from the array and may claim more than it holds; this
    // check keeps such a read inside the vector.
    return index < values.size() ? values[index] : 0.0f;
}

}  // namespace

DiarizerChunkResult DiarizerChunkResult::make(std::int64_t startFrame, std::vector<float> finalizedPredictions,
                                              std::int64_t finalizedFrameCount,
                                              std::vector<float> tentativePredictions,
                                              std::int64_t tentativeFrameCount) {
    // Follows the struct's field order, in which startFrame is third although it is the first
    // parameter. The vectors are moved, not copied.
    return {std::move(finalizedPredictions), finalizedFrameCount, startFrame, std::move(tentativePredictions),
            tentativeFrameCount};
}

float DiarizerChunkResult::finalizedPrediction(std::int64_t speaker, std::int64_t frame,
                                               std::int64_t numSpeakers) const {
    return prediction(finalizedPredictions, finalizedFrameCount, speaker, frame, numSpeakers);
}

float DiarizerChunkResult::tentativePrediction(std::int64_t speaker, std::int64_t frame,
                                               std::int64_t numSpeakers) const {
    return prediction(tentativePredictions, tentativeFrameCount, speaker, frame, numSpeakers);
}

}  // namespace velomir

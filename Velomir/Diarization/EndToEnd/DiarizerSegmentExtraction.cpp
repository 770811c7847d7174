// The timeline's hysteresis, slot by slot over one batch of frames: a run starts on a value
// above the onset threshold and lasts while values stay at or above the offset threshold; a run
// of at least minFramesOn frames (padded by the onset and offset pads) becomes a segment, and
// segments at most minFramesOff frames apart join. A finalized segment is emitted only once no
// later onset can join it.
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// The clamp bounds are the single-precision values nearest 0.000001 and 0.999999; a NaN stays NaN.
float transformed(float value, DiarizerActivityType type) {
    if (type == DiarizerActivityType::sigmoids) return value;
    const float c = value <= 0.000001f ? 0.000001f : value > 0.999999f ? 0.999999f : value;
    return std::log(c / (1.0f - c));
}

}  // namespace

void DiarizerTimeline::emit(std::int64_t slot, const SegmentScratch& scratch, bool finalized,
                            std::vector<DiarizerSegment>& finalizedSegments,
                            std::vector<DiarizerSegment>& tentativeSegments) {
    const float activity =
        scratch.activeFrameCount >= 1 ? scratch.activitySum / static_cast<float>(scratch.activeFrameCount) : 0.0f;
    DiarizerSegment segment(slot, scratch.startFrame, scratch.endFrame, finalized, config_.frameDurationSeconds,
                            activity);
    if (config_.storeSegments) {
        auto& speaker = speakers_[slot];
        if (!speaker) speaker = std::make_shared<DiarizerSpeaker>(foundation::UUID(), slot);
        speaker->append(segment);
    }
    (finalized ? finalizedSegments : tentativeSegments).push_back(std::move(segment));
}

void DiarizerTimeline::extractSegments(std::span<const float> predictions, bool finalizedMode, bool closeOpenRun,
                                       std::vector<DiarizerSegment>& finalizedSegments,
                                       std::vector<DiarizerSegment>& tentativeSegments, Lock& held) {
    requireHeld(held);
    if (predictions.empty() && !closeOpenRun) return;
    const std::int64_t slots = config_.numSpeakers;
    const auto frames = static_cast<std::int64_t>(predictions.size() / static_cast<std::size_t>(slots));
    const std::int64_t base = finalizedCursorFrame_;
    const std::int64_t pads = config_.onsetPadFrames + config_.offsetPadFrames;
    const std::int64_t minLength = pads + config_.minFramesOn;
    const std::int64_t horizon = base + frames - config_.minFramesOff - pads;
    const std::int64_t closeEnd = base + frames + config_.offsetPadFrames;
    const auto type = config_.activityType;

    for (std::int64_t slot = 0; slot < slots; ++slot) {
        SegmentScratch w = scratches_[static_cast<std::size_t>(slot)];
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int64_t frame = base + i;
            const float p = predictions[static_cast<std::size_t>(i * slots + slot)];
            if (w.speaking) {
                if (p >= config_.offsetThreshold) {
                    ++w.unmergedActiveFrameCount;
                    w.unmergedActivitySum += transformed(p, type);
                    continue;
                }
                // Below the offset threshold, or NaN: the run ends.
                w.speaking = false;
                const std::int64_t candidateEnd = frame + config_.offsetPadFrames;
                if (candidateEnd >= w.unmergedStartFrame + minLength) {
                    w.endFrame = candidateEnd;
                    w.activitySum += w.unmergedActivitySum;
                    w.activeFrameCount += w.unmergedActiveFrameCount;
                    w.hasSegment = true;
                } else {
                    // Too short: a pending segment it was merging into comes back as it was.
                    w.hasSegment = w.endFrame >= w.startFrame + minLength;
                }
            } else if (p > config_.onsetThreshold) {
                const std::int64_t newStart = frame - config_.onsetPadFrames;
                w.unmergedStartFrame = newStart;
                w.unmergedActivitySum = transformed(p, type);
                w.unmergedActiveFrameCount = 1;
                w.speaking = true;
                if (w.hasSegment && w.endFrame + config_.minFramesOff >= newStart) {
                    w.hasSegment = false;  // merging: the pending values stay
                } else if (w.hasSegment) {
                    emit(slot, w, finalizedMode, finalizedSegments, tentativeSegments);
                    w.startFrame = newStart;
                    w.activitySum = 0;
                    w.activeFrameCount = 0;
                    w.hasSegment = false;
                } else {
                    w.startFrame = newStart;
                }
            }
        }
        if (finalizedMode) {
            if (w.hasSegment && w.endFrame < horizon) {
                emit(slot, w, true, finalizedSegments, tentativeSegments);
                w.hasSegment = false;
                w.activitySum = 0;
                w.activeFrameCount = 0;
            }
            scratches_[static_cast<std::size_t>(slot)] = w;
        } else if (w.hasSegment) {
            emit(slot, w, false, finalizedSegments, tentativeSegments);
        } else if (closeOpenRun && w.speaking && closeEnd >= w.startFrame + minLength) {
            if (closeEnd >= w.unmergedStartFrame + minLength) {
                w.endFrame = closeEnd;
                w.activitySum += w.unmergedActivitySum;
                w.activeFrameCount += w.unmergedActiveFrameCount;
            }
            emit(slot, w, false, finalizedSegments, tentativeSegments);
        }
    }
}

}  // namespace velomir

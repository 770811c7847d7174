/*
 * Converts seconds to frame indexes and implements how segments are built, compared, merged and
 * widened. Times enter through fromTimes, which sends both ends through timelineFrames; from there
 * on the arithmetic is on whole frames.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerSegment.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velomir {

std::int64_t timelineFrames(float seconds, float frameDurationSeconds) {
    // 0.2 s at 0.08 s a frame gives 2.5, which rounds to frame 3; -0.2 s gives -3.
    const float quotient = seconds / frameDurationSeconds;
    const float rounded = std::round(quotient);  // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr float limit = 9.2233720368547758e18f;
    // The finite test comes first because a NaN compares false with both bounds. The bounds are
    // uneven since -2^63 fits in 64 bits and 2^63 does not; casting a value out of range would be
    // undefined.
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit)
        throw std::invalid_argument("a timeline length in seconds gives no frame count (" + foundation::fixedDecimal(seconds, 6) +
                                    " s at " + foundation::fixedDecimal(frameDurationSeconds, 6) + " s a frame)");
    return static_cast<std::int64_t>(rounded);
}

DiarizerSegment::DiarizerSegment(std::int64_t speakerIndex, std::int64_t startFrame, std::int64_t endFrame,
                                 bool isFinalized, float frameDurationSeconds, float activity)
    : speakerIndex(speakerIndex),
      startFrame(startFrame),
      endFrame(endFrame),
      isFinalized(isFinalized),
      activity(activity),
      frameDurationSeconds_(frameDurationSeconds) {}

DiarizerSegment DiarizerSegment::fromTimes(std::int64_t speakerIndex, bool isFinalized, float startSeconds,
                                           float endSeconds, float frameDurationSeconds, float activity) {
    return {speakerIndex, timelineFrames(startSeconds, frameDurationSeconds),
            timelineFrames(endSeconds, frameDurationSeconds), isFinalized, frameDurationSeconds, activity};
}

bool DiarizerSegment::overlaps(const DiarizerSegment& other) const {
    return endFrame >= other.startFrame && other.endFrame >= startFrame;
}

void DiarizerSegment::merge(const DiarizerSegment& other) {
    // Both lengths are taken before the span changes, as they weigh the activities. Four frames at
    // 1.0 and four at 0.5 give (4 + 2) / 8 = 0.75, even where the two spans share frames.
    const auto length = static_cast<float>(frameCount());
    const auto otherLength = static_cast<float>(other.frameCount());
    const float total = length + otherLength;
    activity = total > 0 ? (activity * length + other.activity * otherLength) / total : 0.0f;
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

// Only widens: a frame before the current end changes nothing.
void DiarizerSegment::extendEnd(std::int64_t frame) { endFrame = std::max(endFrame, frame); }

void DiarizerSegment::extendStart(std::int64_t frame) { startFrame = std::min(startFrame, frame); }

// Looks at the same three fields as operator==, so two segments order as equivalent exactly when
// they are equal. The order is weak because such segments can still differ in id, activity or
// isFinalized.
std::weak_ordering DiarizerSegment::operator<=>(const DiarizerSegment& other) const {
    if (const auto order = startFrame <=> other.startFrame; order != 0) return order;
    if (const auto order = endFrame <=> other.endFrame; order != 0) return order;
    return speakerIndex <=> other.speakerIndex;
}

}  // namespace velomir

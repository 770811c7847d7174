#pragma once
// One speaker slot's span of a diarizer timeline, in frames: [startFrame, endFrame), finalized or
// tentative, with the mean activity over its active frames. Segments are equal when slot and
// frames are, whatever their ids and activities, and order by start, end, then slot.
#include "Platform/Foundation/UUID.hpp"

#include <compare>
#include <cstdint>
#include <string>

namespace velomir {

// `seconds` / `frameDurationSeconds` in single precision, rounded to the nearest frame with
// halves away from zero. std::invalid_argument when the quotient is not finite or does not fit
// a 64-bit frame index (a frame duration of 0, say).
std::int64_t timelineFrames(float seconds, float frameDurationSeconds);

class DiarizerSegment {
public:
    DiarizerSegment(std::int64_t speakerIndex, std::int64_t startFrame, std::int64_t endFrame, bool isFinalized,
                    float frameDurationSeconds, float activity);
    // From times, each rounded to a frame by timelineFrames (whose errors it throws).
    static DiarizerSegment fromTimes(std::int64_t speakerIndex, bool isFinalized, float startSeconds, float endSeconds,
                                     float frameDurationSeconds, float activity);

    const foundation::UUID& id() const noexcept { return id_; }
    float frameDurationSeconds() const noexcept { return frameDurationSeconds_; }

    std::int64_t speakerIndex;
    std::int64_t startFrame;
    std::int64_t endFrame;  // exclusive
    bool isFinalized;
    float activity;

    float startTime() const { return frameDurationSeconds_ * static_cast<float>(startFrame); }
    float endTime() const { return frameDurationSeconds_ * static_cast<float>(endFrame); }
    float duration() const { return frameDurationSeconds_ * static_cast<float>(endFrame - startFrame); }
    std::int64_t frameCount() const { return endFrame - startFrame; }
    std::string speakerLabel() const { return "Speaker " + std::to_string(speakerIndex); }

    // Touching segments (one ends where the other starts) overlap too.
    bool overlaps(const DiarizerSegment& other) const;
    // Takes in `other`: the length-weighted mean activity (0 when both are empty) over the span
    // of both; id, slot and isFinalized stay this segment's.
    void merge(const DiarizerSegment& other);
    void extendEnd(std::int64_t frame);
    void extendStart(std::int64_t frame);

    bool operator==(const DiarizerSegment& other) const {
        return startFrame == other.startFrame && endFrame == other.endFrame && speakerIndex == other.speakerIndex;
    }
    std::weak_ordering operator<=>(const DiarizerSegment& other) const;

private:
    foundation::UUID id_;
    float frameDurationSeconds_;
};

}  // namespace velomir

#pragma once
// Settings of a diarizer timeline: the speaker slots, the frame length, the hysteresis that turns
// per-frame activity into segments (onset and offset thresholds, paddings, minimum lengths in
// frames), how many finalized frames are kept, how a segment's activity is reported and whether
// segments are kept on per-slot speakers. Lengths can be read and written in seconds too.
#include <cstdint>
#include <optional>
#include <string>

namespace velomir {

// How a segment's activity is reported; thresholds always compare the values as given.
enum class DiarizerActivityType {
    sigmoids,  // the values themselves
    logits,    // ln(c / (1 − c)) of each value c clamped to [0.000001, 0.999999]
};

struct DiarizerTimelineConfig {
    std::int64_t numSpeakers = 4;  // speaker slots, values per frame; at least 1
    float frameDurationSeconds = 0.08f;
    float onsetThreshold = 0.5f;   // a silent slot starts speaking above it
    float offsetThreshold = 0.5f;  // a speaking slot keeps speaking at or above it
    std::int64_t onsetPadFrames = 0;
    std::int64_t offsetPadFrames = 0;
    std::int64_t minFramesOn = 0;   // shortest run of active frames that makes a segment
    std::int64_t minFramesOff = 0;  // gaps of at most this many frames are bridged
    std::optional<std::int64_t> maxStoredFrames;  // finalized frames kept; absent: all
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    bool storeSegments = true;

    static const DiarizerTimelineConfig& defaults();
    // The given slots and frame length, everything else as in defaults().
    static DiarizerTimelineConfig withSpeakers(std::int64_t numSpeakers, float frameDurationSeconds);
    // Every field, the paddings and minimum lengths in frames; absent slots and frame length
    // are 1 and 0.08 s.
    static DiarizerTimelineConfig frames(std::optional<std::int64_t> numSpeakers,
                                         std::optional<float> frameDurationSeconds, float onsetThreshold,
                                         float offsetThreshold, std::int64_t onsetPadFrames,
                                         std::int64_t offsetPadFrames, std::int64_t minFramesOn,
                                         std::int64_t minFramesOff, DiarizerActivityType activityType,
                                         std::optional<std::int64_t> maxStoredFrames, bool storeSegments);
    // The same with the four lengths in seconds, each rounded to frames by timelineFrames
    // (std::invalid_argument when one gives no frame count).
    static DiarizerTimelineConfig seconds(std::optional<std::int64_t> numSpeakers,
                                          std::optional<float> frameDurationSeconds, float onsetThreshold,
                                          float offsetThreshold, float onsetPadSeconds, float offsetPadSeconds,
                                          float minDurationOn, float minDurationOff,
                                          DiarizerActivityType activityType,
                                          std::optional<std::int64_t> maxStoredFrames, bool storeSegments);

    // The four lengths in seconds: frames × frameDurationSeconds; setting one rounds to frames.
    float onsetPadSeconds() const { return static_cast<float>(onsetPadFrames) * frameDurationSeconds; }
    float offsetPadSeconds() const { return static_cast<float>(offsetPadFrames) * frameDurationSeconds; }
    float minDurationOn() const { return static_cast<float>(minFramesOn) * frameDurationSeconds; }
    float minDurationOff() const { return static_cast<float>(minFramesOff) * frameDurationSeconds; }
    void setOnsetPadSeconds(float seconds);
    void setOffsetPadSeconds(float seconds);
    void setMinDurationOn(float seconds);
    void setMinDurationOff(float seconds);

    // std::invalid_argument naming the first field out of range and its value: fewer than 1
    // speaker slot, a frame length that is no positive finite number, a threshold that is no
    // number, negative paddings, minimum lengths or stored frames.
    void validate() const;
    // Every field as "name=value", comma-separated.
    std::string describe() const;

    bool operator==(const DiarizerTimelineConfig&) const = default;
};

}  // namespace velomir

#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"

#include "Velomir/Diarization/EndToEnd/DiarizerSegment.hpp"

namespace velomir {

const DiarizerTimelineConfig& DiarizerTimelineConfig::defaults() {
    static const DiarizerTimelineConfig config;
    return config;
}

DiarizerTimelineConfig DiarizerTimelineConfig::withSpeakers(std::int64_t numSpeakers, float frameDurationSeconds) {
    DiarizerTimelineConfig config;
    config.numSpeakers = numSpeakers;
    config.frameDurationSeconds = frameDurationSeconds;
    return config;
}

DiarizerTimelineConfig DiarizerTimelineConfig::frames(std::optional<std::int64_t> numSpeakers,
                                                      std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                      float offsetThreshold, std::int64_t onsetPadFrames,
                                                      std::int64_t offsetPadFrames, std::int64_t minFramesOn,
                                                      std::int64_t minFramesOff, DiarizerActivityType activityType,
                                                      std::optional<std::int64_t> maxStoredFrames, bool storeSegments) {
    return {numSpeakers.value_or(1), frameDurationSeconds.value_or(0.08f), onsetThreshold, offsetThreshold,
            onsetPadFrames, offsetPadFrames, minFramesOn, minFramesOff, maxStoredFrames, activityType, storeSegments};
}

DiarizerTimelineConfig DiarizerTimelineConfig::seconds(std::optional<std::int64_t> numSpeakers,
                                                       std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                       float offsetThreshold, float onsetPadSeconds,
                                                       float offsetPadSeconds, float minDurationOn,
                                                       float minDurationOff, DiarizerActivityType activityType,
                                                       std::optional<std::int64_t> maxStoredFrames,
                                                       bool storeSegments) {
    auto config = frames(numSpeakers, frameDurationSeconds, onsetThreshold, offsetThreshold, 0, 0, 0, 0, activityType,
                         maxStoredFrames, storeSegments);
    config.setOnsetPadSeconds(onsetPadSeconds);
    config.setOffsetPadSeconds(offsetPadSeconds);
    config.setMinDurationOn(minDurationOn);
    config.setMinDurationOff(minDurationOff);
    return config;
}

void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds) { onsetPadFrames = timelineFrames(seconds, frameDurationSeconds); }

void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds) {
    offsetPadFrames = timelineFrames(seconds, frameDurationSeconds);
}

void DiarizerTimelineConfig::setMinDurationOn(float seconds) { minFramesOn = timelineFrames(seconds, frameDurationSeconds); }

void DiarizerTimelineConfig::setMinDurationOff(float seconds) {
    minFramesOff = timelineFrames(seconds, frameDurationSeconds);
}

}  // namespace velomir

/*
 * Builds, adjusts, checks and prints the settings that a diarizer timeline works from. The
 * paddings and minimum lengths are held as frame counts; lengths given in seconds are converted
 * once, with the frame length the object has at that moment. The factories and setters do not call
 * validate(), so an object can hold out-of-range values until validate() is called. The fields are
 * public and independent of each other: changing the frame length later leaves the stored counts
 * as they are.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"

#include "Velomir/Diarization/EndToEnd/DiarizerSegment.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>
#include <stdexcept>

namespace velomir {
namespace {

// Shared lower bound for the frame counts: zero passes, a negative count throws with the field's
// name and value in the message.
void requireTimelineFrames(const char* field, std::int64_t value) {
    if (value < 0) throw std::invalid_argument(fieldOutOfRange(field, "0 or more", value));
}

}  // namespace

// One shared instance, built on the first call. Initialization of a function-local static is
// thread-safe, and callers get a const reference, so changing a setting means copying it first.
const DiarizerTimelineConfig& DiarizerTimelineConfig::defaults() {
    static const DiarizerTimelineConfig config;
    return config;
}

// Starts from the member defaults and overwrites two fields. The arguments are not checked here:
// withSpeakers(0, 0.08f) returns normally, and validate() is what rejects the 0.
DiarizerTimelineConfig DiarizerTimelineConfig::withSpeakers(std::int64_t numSpeakers, float frameDurationSeconds) {
    DiarizerTimelineConfig config;
    config.numSpeakers = numSpeakers;
    config.frameDurationSeconds = frameDurationSeconds;
    return config;
}

// An absent speaker count becomes 1 here, not the 4 that a default-constructed config has.
DiarizerTimelineConfig DiarizerTimelineConfig::frames(std::optional<std::int64_t> numSpeakers,
                                                      std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                      float offsetThreshold, std::int64_t onsetPadFrames,
                                                      std::int64_t offsetPadFrames, std::int64_t minFramesOn,
                                                      std::int64_t minFramesOff, DiarizerActivityType activityType,
                                                      std::optional<std::int64_t> maxStoredFrames, bool storeSegments) {
    // Positional aggregate initialization, so this list must follow the order in which the struct
    // declares its fields. That order differs from the parameters: maxStoredFrames comes before
    // activityType here. Reordering the struct's fields means reordering this list too.
    return {numSpeakers.value_or(1), frameDurationSeconds.value_or(0.08f), onsetThreshold, offsetThreshold,
            onsetPadFrames, offsetPadFrames, minFramesOn, minFramesOff, maxStoredFrames, activityType, storeSegments};
}

// Goes through frames() for the fields that need no conversion, then through the four setters, so
// both factories share the same fallbacks for absent values.
DiarizerTimelineConfig DiarizerTimelineConfig::seconds(std::optional<std::int64_t> numSpeakers,
                                                       std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                       float offsetThreshold, float onsetPadSeconds,
                                                       float offsetPadSeconds, float minDurationOn,
                                                       float minDurationOff, DiarizerActivityType activityType,
                                                       std::optional<std::int64_t> maxStoredFrames,
                                                       bool storeSegments) {
    // The four zeros are placeholders. This call has to come first because it fixes the frame
    // length, including the 0.08 fallback, and the setters below convert with it: an onset pad of
    // 0.16 s with no frame length given becomes 2 frames.
    auto config = frames(numSpeakers, frameDurationSeconds, onsetThreshold, offsetThreshold, 0, 0, 0, 0, activityType,
                         maxStoredFrames, storeSegments);
    config.setOnsetPadSeconds(onsetPadSeconds);
    config.setOffsetPadSeconds(offsetPadSeconds);
    config.setMinDurationOn(minDurationOn);
    config.setMinDurationOff(minDurationOff);
    return config;
}

// Only the frame count is kept, so onsetPadSeconds() returns a whole multiple of the frame length
// and not necessarily the value passed in. If the frame length changes afterwards, the count
// stays: 2 frames read as 0.16 s at 0.08 and as 0.2 s at 0.1.
void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds) { onsetPadFrames = timelineFrames(seconds, frameDurationSeconds); }

void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds) {
    offsetPadFrames = timelineFrames(seconds, frameDurationSeconds);
}

void DiarizerTimelineConfig::setMinDurationOn(float seconds) { minFramesOn = timelineFrames(seconds, frameDurationSeconds); }

void DiarizerTimelineConfig::setMinDurationOff(float seconds) {
    minFramesOff = timelineFrames(seconds, frameDurationSeconds);
}


// Checks run in a fixed order and stop at the first failure, so a config with several bad fields
// reports just the earliest one.
void DiarizerTimelineConfig::validate() const {
    if (numSpeakers < 1)
        throw std::invalid_argument("a diarizer timeline needs at least 1 speaker slot, not " +
                                    std::to_string(numSpeakers));
    // isfinite turns away NaN and infinity, the comparison zero and negative lengths.
    if (!(std::isfinite(frameDurationSeconds) && frameDurationSeconds > 0))
        throw std::invalid_argument(
            fieldOutOfRange("frameDurationSeconds", "a positive finite number of seconds", frameDurationSeconds));
    // Comparisons with NaN are false, so a NaN onset would keep a slot from starting. Infinities
    // pass this check.
    if (std::isnan(onsetThreshold)) throw std::invalid_argument(fieldOutOfRange("onsetThreshold", "a number", onsetThreshold));
    if (std::isnan(offsetThreshold))
        throw std::invalid_argument(fieldOutOfRange("offsetThreshold", "a number", offsetThreshold));
    requireTimelineFrames("onsetPadFrames", onsetPadFrames);
    requireTimelineFrames("offsetPadFrames", offsetPadFrames);
    requireTimelineFrames("minFramesOn", minFramesOn);
    requireTimelineFrames("minFramesOff", minFramesOff);
    // An absent limit means that finalized frames are kept without bound, so there is nothing to
    // check. A limit of 0 is valid and keeps none.
    if (maxStoredFrames) requireTimelineFrames("maxStoredFrames", *maxStoredFrames);
}

// The order of the add calls is the order of the fields in the text. A field added to the struct
// has to be added here by hand, whereas the defaulted operator== picks it up by itself.
std::string DiarizerTimelineConfig::describe() const {
    return ConfigFields()
        .add("numSpeakers", numSpeakers)
        .add("frameDurationSeconds", frameDurationSeconds)
        .add("onsetThreshold", onsetThreshold)
        .add("offsetThreshold", offsetThreshold)
        .add("onsetPadFrames", onsetPadFrames)
        .add("offsetPadFrames", offsetPadFrames)
        .add("minFramesOn", minFramesOn)
        .add("minFramesOff", minFramesOff)
        .add("maxStoredFrames", maxStoredFrames)
        .add("activityType", activityType == DiarizerActivityType::logits ? "logits" : "sigmoids")
        .add("storeSegments", storeSegments)
        .text();
}
}  // namespace velomir

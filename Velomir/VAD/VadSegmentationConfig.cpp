/*
 * Checks the segmentation settings, derives the start and end thresholds from each other and
 * prints the settings as text. validate() throws at the first field out of range, so code that
 * turns durations into sample counts has to call it first. The two threshold functions are mirror
 * images: with an end threshold configured the start follows from it, otherwise the end follows
 * from the start.
 */
#include "Velomir/VAD/VadSegmentationConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace velomir {
namespace {

// Written as "not inside" so that a NaN is refused too.
void require(bool inRange, const char* field, const char* range, double value) {
    // The message gives the field with its struct name, the allowed range and the refused value.
    if (!inRange) throw std::invalid_argument(fieldOutOfRange(std::string("VadSegmentationConfig.") + field, range, value));
}

}  // namespace

void VadSegmentationConfig::validate() const {
    require(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1, "silenceThresholdForSplit", "in [0, 1]",
            silenceThresholdForSplit);
    require(minSpeechDuration >= 0, "minSpeechDuration", ">= 0", minSpeechDuration);
    require(minSilenceDuration >= 0, "minSilenceDuration", ">= 0", minSilenceDuration);
    require(speechPadding >= 0, "speechPadding", ">= 0", speechPadding);
    require(negativeThresholdOffset >= 0, "negativeThresholdOffset", ">= 0", negativeThresholdOffset);
    require(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech", ">= 0", minSilenceAtMaxSpeech);
    require(maxSpeechDuration > 0, "maxSpeechDuration", "> 0", maxSpeechDuration);
    if (negativeThreshold)
        require(*negativeThreshold >= 0 && *negativeThreshold <= 1, "negativeThreshold", "absent or in [0, 1]",
                *negativeThreshold);
    // Durations become sample counts; a finite one beyond any audio length would overflow.
    const double longest = 1e12;
    // The limit keeps the conversion in range: 1e12 seconds at 16000 samples per second is 1.6e16,
    // well inside 64 bits. Infinity is refused here as well.
    for (const auto& [field, value] : {std::pair{"minSpeechDuration", minSpeechDuration},
                                       {"minSilenceDuration", minSilenceDuration},
                                       {"speechPadding", speechPadding},
                                       {"minSilenceAtMaxSpeech", minSilenceAtMaxSpeech}})
        require(value < longest, field, "below 1e12 seconds", value);
    // Infinity is allowed for this field alone, where it means that speech is never split.
    require(maxSpeechDuration < longest || std::isinf(maxSpeechDuration), "maxSpeechDuration",
            "below 1e12 seconds or infinite", maxSpeechDuration);
}

float VadSegmentationConfig::effectiveNegativeThreshold(float startThreshold) const {
    if (negativeThreshold) return *negativeThreshold;
    // A start of 0.5 gives 0.35 with the default offset. An offset of 0.6 would give -0.1, which
    // no probability falls below, so speech could never pause; the floor of 0.01 prevents that.
    const float derived = startThreshold - negativeThresholdOffset;
    return derived > 0.01f ? derived : 0.01f;  // NaN too
}

float VadSegmentationConfig::startThreshold(float detectorThreshold) const {
    if (!negativeThreshold) return detectorThreshold;
    // An end threshold of 0.9 gives 1.05 with the default offset, which is capped at 1 so that a
    // probability of 1 can still start speech.
    const float derived = *negativeThreshold + negativeThresholdOffset;
    return derived < 1.0f ? derived : 1.0f;
}


std::string VadSegmentationConfig::describe() const {
    // An absent negativeThreshold is printed as "none", and the order of the calls is the order in
    // the text.
    return ConfigFields()
        .add("minSpeechDuration", minSpeechDuration)
        .add("minSilenceDuration", minSilenceDuration)
        .add("maxSpeechDuration", maxSpeechDuration)
        .add("speechPadding", speechPadding)
        .add("silenceThresholdForSplit", silenceThresholdForSplit)
        .add("negativeThreshold", negativeThreshold)
        .add("negativeThresholdOffset", negativeThresholdOffset)
        .add("minSilenceAtMaxSpeech", minSilenceAtMaxSpeech)
        .add("useMaxPossibleSilenceAtMaxSpeech", useMaxPossibleSilenceAtMaxSpeech)
        .text();
}
}  // namespace velomir

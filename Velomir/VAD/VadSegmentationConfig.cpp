#include "Velomir/VAD/VadSegmentationConfig.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace velomir {
namespace {

// Written as "not inside" so that a NaN is refused too.
void require(bool inRange, const char* field, const char* range) {
    if (!inRange)
        throw std::invalid_argument(std::string("VadSegmentationConfig.") + field + " must be " +
                                    range);
}

}  // namespace

void VadSegmentationConfig::validate() const {
    require(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1,
            "silenceThresholdForSplit", "in [0, 1]");
    require(minSpeechDuration >= 0, "minSpeechDuration", ">= 0");
    require(minSilenceDuration >= 0, "minSilenceDuration", ">= 0");
    require(speechPadding >= 0, "speechPadding", ">= 0");
    require(negativeThresholdOffset >= 0, "negativeThresholdOffset", ">= 0");
    require(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech", ">= 0");
    require(maxSpeechDuration > 0, "maxSpeechDuration", "> 0");
    require(!negativeThreshold || (*negativeThreshold >= 0 && *negativeThreshold <= 1),
            "negativeThreshold", "absent or in [0, 1]");
    // Durations become sample counts; a finite one beyond any audio length would overflow.
    const double longest = 1e12;
    require(minSpeechDuration < longest && minSilenceDuration < longest &&
                speechPadding < longest && minSilenceAtMaxSpeech < longest &&
                (maxSpeechDuration < longest || std::isinf(maxSpeechDuration)),
            "durations", "below 1e12 seconds");
}

float VadSegmentationConfig::effectiveNegativeThreshold(float startThreshold) const {
    if (negativeThreshold) return *negativeThreshold;
    const float derived = startThreshold - negativeThresholdOffset;
    return derived > 0.01f ? derived : 0.01f;  // NaN too
}

float VadSegmentationConfig::startThreshold(float detectorThreshold) const {
    if (!negativeThreshold) return detectorThreshold;
    const float derived = *negativeThreshold + negativeThresholdOffset;
    return derived < 1.0f ? derived : 1.0f;
}

}  // namespace velomir

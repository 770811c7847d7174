/*
 * Works out the shortened length for a retry, tests whether audio and a decoded result are good
 * enough, and names a policy's flags. The functions share only the constants and keep no state.
 */
#include "Velomir/ASR/Parakeet/DecodeLengthPolicy.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/TdtHypothesis.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velomir {

int trimmedTailLength(int validLength) {
    constexpr int frame = ASRConstants::samplesPerEncoderFrame;
    // 100000 becomes 96800, then 75 whole frames, 96000. The floor of 32000 is exactly 25 frames,
    // so rounding down can't go below it.
    return std::max(validLength - 3200, minimumRetrySamples) / frame * frame;
}

bool hasSpeechEnergy(std::span<const float> samples, std::int64_t length) {
    const std::int64_t n = std::min<std::int64_t>(std::int64_t(samples.size()), length);
    // The length test comes first, so a negative length is refused before the cast to size_t.
    return n >= minimumRetrySamples && AudioValidation::rms(samples.first(size_t(n))) >= 0.003f;
}

bool isHighConfidenceHypothesis(const TdtHypothesis& hypothesis) {
    // An empty confidence list must stop here, or the mean would divide by zero.
    if (hypothesis.ySequence.size() <= 1 || hypothesis.tokenConfidences.empty()) return false;
    float sum = 0;
    for (float confidence : hypothesis.tokenConfidences) sum += confidence;
    return sum / float(hypothesis.tokenConfidences.size()) >= 0.7f;
}

std::string describeLengthPolicy(DecodeLengthPolicy policy) {
    std::string text;
    const std::pair<int, const char*> names[] = {{DecodeLengthPolicy::encoderFull, "encoderFull"},
                                                 {DecodeLengthPolicy::preprocessorFull, "preprocessorFull"},
                                                 {DecodeLengthPolicy::trimmedTail, "trimmedTail"}};
    for (const auto& [flag, name] : names) {
        if (!policy.contains(flag)) continue;
        if (!text.empty()) text += "+";
        text += name;
    }
    return text.empty() ? "actual" : text;
}

}  // namespace velomir

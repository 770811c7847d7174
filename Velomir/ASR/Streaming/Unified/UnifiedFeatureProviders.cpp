/*
 * Hands each model its input arrays by name, returning a stored value for whatever name is asked.
 * A new input must be checked against the short name tests, or it would receive another input's
 * array.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedFeatureProviders.hpp"

namespace velomir {

std::set<std::string> UnifiedEncoderFeatureProvider::featureNames() const { return {"mel", "mel_length"}; }

std::optional<coreml::MLFeatureValue> UnifiedEncoderFeatureProvider::featureValue(const std::string& name) const {
    return name.size() == 3 ? mel_ : melLength_;
}

std::set<std::string> UnifiedDecoderFeatureProvider::featureNames() const {
    return {"targets", "target_length", "h_in", "c_in"};
}

std::optional<coreml::MLFeatureValue> UnifiedDecoderFeatureProvider::featureValue(const std::string& name) const {
    // "targets" has 7 letters, "h_in" and "c_in" have 4, and "target_length" falls through.
    if (name.size() == 7) return targets_;
    if (name.size() == 4) return name.front() == 'h' ? hIn_ : cIn_;
    return targetLength_;
}

std::set<std::string> UnifiedJointDecisionFeatureProvider::featureNames() const {
    return {"encoder_step", "decoder_step"};
}

std::optional<coreml::MLFeatureValue> UnifiedJointDecisionFeatureProvider::featureValue(const std::string& name) const {
    // The empty check comes first because front() on an empty string is undefined.
    return !name.empty() && name.front() == 'e' ? encoderStep_ : decoderStep_;
}

}  // namespace velomir

#pragma once
// The inputs of the three Unified models, one provider per prediction over the arrays of that
// call. The model asks only for the names it declares, so each provider tells its names apart by
// a short test (length or first letter) instead of a full comparison.
#include "Platform/CoreML/MLFeatureProvider.hpp"

namespace velomir {

// "mel" and "mel_length".
class UnifiedEncoderFeatureProvider final : public coreml::MLFeatureProvider {
public:
    UnifiedEncoderFeatureProvider(coreml::MLFeatureValue mel, coreml::MLFeatureValue melLength)
        : mel_(std::move(mel)), melLength_(std::move(melLength)) {}
    std::set<std::string> featureNames() const override;
    std::optional<coreml::MLFeatureValue> featureValue(const std::string& name) const override;

private:
    coreml::MLFeatureValue mel_, melLength_;
};

// "targets", "target_length", "h_in" and "c_in".
class UnifiedDecoderFeatureProvider final : public coreml::MLFeatureProvider {
public:
    UnifiedDecoderFeatureProvider(coreml::MLFeatureValue hIn, coreml::MLFeatureValue cIn,
                                  coreml::MLFeatureValue targets, coreml::MLFeatureValue targetLength)
        : hIn_(std::move(hIn)), cIn_(std::move(cIn)), targets_(std::move(targets)),
          targetLength_(std::move(targetLength)) {}
    std::set<std::string> featureNames() const override;
    std::optional<coreml::MLFeatureValue> featureValue(const std::string& name) const override;

private:
    coreml::MLFeatureValue hIn_, cIn_, targets_, targetLength_;
};

// "encoder_step" and "decoder_step".
class UnifiedJointDecisionFeatureProvider final : public coreml::MLFeatureProvider {
public:
    UnifiedJointDecisionFeatureProvider(coreml::MLFeatureValue encoderStep, coreml::MLFeatureValue decoderStep)
        : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}
    std::set<std::string> featureNames() const override;
    std::optional<coreml::MLFeatureValue> featureValue(const std::string& name) const override;

private:
    coreml::MLFeatureValue encoderStep_, decoderStep_;
};

}  // namespace velomir

#pragma once
// One LS-EEND model input: the mel window ("features"), the decoder validity mask
// ("valid_mask") and the carried state, with the prediction options that bind "probs" and the
// six "_new" state outputs to this input's own arrays, so each prediction overwrites the state
// in place. No lock: its owner (the streaming front end) serializes access.
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDState.hpp"

#include <optional>
#include <span>

namespace velomir {

class LSEENDInput final : public coreml::MLFeatureProvider {
public:
    // The given state, or the zero state; the arrays' allocation errors pass through.
    LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    std::set<std::string> featureNames() const override;
    std::optional<coreml::MLFeatureValue> featureValue(const std::string& name) const override;

    void bindOutputBackings();
    void resetState() { state_.zero(); }
    // Replaces the carried state and binds the outputs to it.
    void replaceState(LSEENDState state);

    // Copies the features and the mask in; LSEENDError::invalidInputSize "Input size mismatch:
    // new=<n> expected=<m>" for a wrong count (the mask is checked first). Warm-up absent: the
    // mask's zeros.
    void load(std::span<const float> features, std::span<const float> mask,
              std::optional<std::int64_t> warmupFrames = std::nullopt);

    const LSEENDState& state() const noexcept { return state_; }
    const LSEENDState::Array& melFeatures() const noexcept { return melFeatures_; }
    const LSEENDState::Array& decoderMask() const noexcept { return decoderMask_; }
    const LSEENDState::Array& outputProbs() const noexcept { return outputProbs_; }
    const coreml::MLPredictionOptions& predictionOptions() const noexcept { return predictionOptions_; }
    std::int64_t warmupFrames() const noexcept { return warmupFrames_; }
    void setWarmupFrames(std::int64_t frames) noexcept { warmupFrames_ = frames; }

private:
    LSEENDState state_;
    LSEENDState::Array melFeatures_, decoderMask_, outputProbs_;
    coreml::MLPredictionOptions predictionOptions_;
    std::int64_t warmupFrames_ = 0;
};

}  // namespace velomir

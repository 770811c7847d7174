#pragma once
// The two models the token-and-duration decoder calls per frame: the prediction network
// ("decoder") and the joint decision network ("joint"). Inputs live in buffers made once per
// decode call; outputs are written into preallocated arrays through output backings. Both run on
// the calling thread alone (foundation::ComputePool::Alone): each is a few products of a single
// vector, a fifth of a millisecond of work, where the pool's wake-ups and joins, and its idle
// workers watching for the next job beside the decoding thread, cost more than they share.
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class EncoderFrameView;
struct TdtDecoderState;

// Hands the joint the same two step arrays on every call, so it always sees their contents.
class ReusableJointInputProvider : public coreml::MLFeatureProvider {
public:
    ReusableJointInputProvider(std::shared_ptr<coreml::MLMultiArray> encoderStep,
                               std::shared_ptr<coreml::MLMultiArray> decoderStep);
    std::set<std::string> featureNames() const override;
    std::optional<coreml::MLFeatureValue> featureValue(const std::string& name) const override;

private:
    std::shared_ptr<coreml::MLMultiArray> encoderStep_;
    std::shared_ptr<coreml::MLMultiArray> decoderStep_;
};

struct JointStepResult {
    int tokenId = 0;
    float probability = 0;
    int durationBin = 0;
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

// The buffers one decode call reuses for every model call.
struct TdtStepBuffers {
    // Throws the allocation error.
    explicit TdtStepBuffers(std::int64_t encoderHiddenSize);

    std::shared_ptr<coreml::MLMultiArray> targets;       // [1, 1] Int32
    std::shared_ptr<coreml::MLMultiArray> targetLength;  // [1] Int32, holding 1
    std::shared_ptr<coreml::MLMultiArray> encoderStep;   // [1, H, 1] Float32, aligned
    std::shared_ptr<coreml::MLMultiArray> decoderStep;   // [1, 640, 1] Float32, aligned
    std::int64_t encoderStepStride;                      // along the hidden axis
    std::shared_ptr<ReusableJointInputProvider> jointInput;
    std::shared_ptr<coreml::MLMultiArray> tokenIdOut;    // [1, 1, 1] Int32
    std::shared_ptr<coreml::MLMultiArray> tokenProbOut;  // [1, 1, 1] Float32
    std::shared_ptr<coreml::MLMultiArray> durationOut;   // [1, 1, 1] Int32
};

class TdtModelInference {
public:
    // One prediction-network step on `token`: reads and advances the state's LSTM arrays in
    // place, returns the output (whose "decoder" feature is the projection).
    std::shared_ptr<coreml::MLFeatureProvider> runDecoderStep(int token, TdtDecoderState& state,
                                                              const coreml::MLModel& decoderModel,
                                                              TdtStepBuffers& buffers);

    // Copies a [1, 640, 1] or [1, 1, 640] Float32 projection into `destination` (a new aligned
    // [1, 640, 1] array when null) and returns it. Throws ASRError.processingFailed.
    static std::shared_ptr<coreml::MLMultiArray> prepareDecoderStep(
        const coreml::MLMultiArray& projection, std::shared_ptr<coreml::MLMultiArray> destination);

    // Copies encoder frame `frameIndex` into the encoder step and runs the joint.
    JointStepResult runJointDecision(const EncoderFrameView& frames, std::int64_t frameIndex,
                                     const coreml::MLModel& jointModel, TdtStepBuffers& buffers,
                                     bool readTopK);

    // The named Int32 (Float32) array's elements, nothing when the feature is absent; throws
    // ASRError.processingFailed for another data type.
    static std::optional<std::vector<int>> readInt32Array(const coreml::MLFeatureProvider& provider,
                                                          const std::string& name);
    static std::optional<std::vector<float>> readFloat32Array(
        const coreml::MLFeatureProvider& provider, const std::string& name);
    static std::shared_ptr<coreml::MLMultiArray> requireMultiArray(
        const coreml::MLFeatureProvider& provider, const std::string& name,
        const std::string& message);
    static int durationForBin(int index, const std::vector<int>& durationBins);

    // Shared by every prediction of a decode; its backings are replaced before each one.
    coreml::MLPredictionOptions predictionOptions;
};

}  // namespace velomir

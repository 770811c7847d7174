/*
 * Runs single steps of the decoder and joint models and checks the tensors that pass between them.
 * One TdtStepBuffers serves many steps: runDecoderStep advances the LSTM state with a token,
 * prepareDecoderStep brings a projection into the [1, 640, 1] layout, and runJointDecision
 * combines that step with one encoder frame. The joint sees the decoder side only through
 * buffers.decoderStep, so a new projection has to be copied there before the joint runs. Both
 * prediction calls replace the backings in the shared predictionOptions, so calls on one instance
 * must not overlap. Unusable shapes, types and indices end in ASRError.
 */
#include "Velomir/ASR/Parakeet/TdtModelInference.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Parakeet/EncoderFrameView.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include "Platform/Accelerate/VectorOps.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/ComputePool.hpp"


namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr std::int64_t kDecoderWidth = ASRConstants::decoderHiddenSize;

// The allocation may pad the hidden axis, so users take strides()[1] from the result instead of
// assuming neighbouring elements are adjacent.
std::shared_ptr<MLMultiArray> alignedFloatStep(std::int64_t width) {
    return ANEMemoryUtils::createAlignedArray({1, width, 1}, MLMultiArrayDataType::float32, true);
}

// Reads every element in row-major order (the storage may be padded).
template <typename Element, typename Out>
std::vector<Out> elementsOf(const MLMultiArray& array) {
    // Element has to match the array's data type, because the storage is read as that type
    // directly; readArray compares the two before calling.
    const Element* data = array.data<Element>();
    std::vector<Out> values(array.count());
    // The logical index i goes through storageOffset, so padding between elements never ends up in
    // the result.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<Out>(data[array.storageOffset(i)]);
    return values;
}

// Separates two outcomes: a feature that is absent or holds no array gives nullopt, so optional
// outputs can be probed, while an array of another type throws.
template <typename Element, typename Out>
std::optional<std::vector<Out>> readArray(const coreml::MLFeatureProvider& provider,
                                          const std::string& name, MLMultiArrayDataType wanted,
                                          const char* wantedName) {
    auto value = provider.featureValue(name);
    if (!value || !value->multiArrayValue()) return std::nullopt;
    const auto& array = *value->multiArrayValue();
    if (array.dataType() != wanted)
        throw ASRError::processingFailed(std::string("Expected ") + wantedName + " for " + name +
                                         ", got " + std::to_string(rawValue(array.dataType())));
    return elementsOf<Element, Out>(array);
}

}  // namespace

ReusableJointInputProvider::ReusableJointInputProvider(std::shared_ptr<MLMultiArray> encoderStep,
                                                       std::shared_ptr<MLMultiArray> decoderStep)
    : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}

std::set<std::string> ReusableJointInputProvider::featureNames() const {
    return {"encoder_step", "decoder_step"};
}

std::optional<MLFeatureValue> ReusableJointInputProvider::featureValue(const std::string& name) const {
    if (name == "encoder_step") return MLFeatureValue(encoderStep_);
    if (name == "decoder_step") return MLFeatureValue(decoderStep_);
    // Names other than the two steps have no value here.
    return std::nullopt;
}

// Members are initialised in the order the struct declares them, not the order written here.
// encoderStepStride and jointInput read encoderStep and decoderStep, so both arrays must stay
// declared ahead of them.
TdtStepBuffers::TdtStepBuffers(std::int64_t encoderHiddenSize)
    : targets(MLMultiArray::make({1, 1}, MLMultiArrayDataType::int32)),
      targetLength(MLMultiArray::make({1}, MLMultiArrayDataType::int32)),
      encoderStep(alignedFloatStep(encoderHiddenSize)), decoderStep(alignedFloatStep(kDecoderWidth)),
      encoderStepStride(encoderStep->strides()[1]),
      jointInput(std::make_shared<ReusableJointInputProvider>(encoderStep, decoderStep)),
      tokenIdOut(MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32)),
      tokenProbOut(MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::float32)),
      durationOut(MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32)) {
    // Each decoder call feeds exactly one token, so the length is written once here and reused
    // unchanged.
    targetLength->data<std::int32_t>()[0] = 1;
}

std::shared_ptr<coreml::MLFeatureProvider> TdtModelInference::runDecoderStep(
    int token, TdtDecoderState& state, const coreml::MLModel& decoderModel,
    TdtStepBuffers& buffers) {
    // Overwrites the previous step's token in the reused array.
    buffers.targets->data<std::int32_t>()[0] = token;
    const coreml::MLDictionaryFeatureProvider input({
        {"targets", MLFeatureValue(buffers.targets)},
        {"target_length", MLFeatureValue(buffers.targetLength)},
        {"h_in", MLFeatureValue(state.hiddenState)},
        {"c_in", MLFeatureValue(state.cellState)},
    });
    // The backings are the same arrays passed as h_in and c_in, which is how the LSTM state
    // advances in place without new allocations per step.
    predictionOptions.outputBackings = {{"h_out", state.hiddenState}, {"c_out", state.cellState}};
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the prediction starts.
    const foundation::ComputePool::Alone alone;
    auto output = decoderModel.prediction(input, predictionOptions);
    // Adopts the arrays the output carries, so the state follows the prediction even if those are
    // not the backings.
    state.update(*output);
    return output;
}

std::shared_ptr<MLMultiArray> TdtModelInference::prepareDecoderStep(
    const MLMultiArray& projection, std::shared_ptr<MLMultiArray> destination) {
    const auto& shape = projection.shape();
    if (shape.size() != 3)
        throw ASRError::processingFailed("Invalid decoder projection rank: " +
                                         shapeDescription(shape));
    if (shape[0] != 1)
        throw ASRError::processingFailed("Unsupported decoder batch dimension: " +
                                         std::to_string(shape[0]));
    if (projection.dataType() != MLMultiArrayDataType::float32)
        throw ASRError::processingFailed("Unsupported decoder projection type: " +
                                         coreml::dataTypeName(projection.dataType()));
    // The layout is found from whichever axis has the decoder width, trying the last one first.
    // [1, 1, 640] gives hidden axis 2, and [1, 640, 1] gives hidden axis 1. [1, 640, 640] also
    // picks axis 2, then fails below because its time axis is 640.
    std::size_t hiddenAxis = 0, timeAxis = 0;
    if (shape[2] == kDecoderWidth) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == kDecoderWidth) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " +
                                         shapeDescription(shape));
    }
    if (shape[timeAxis] != 1)
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " +
                                         shapeDescription(shape));
    // The copy below has no bounds check of its own, so a supplied destination must match exactly.
    // [1, 1, 640] is refused although it holds as many elements.
    if (destination) {
        const auto& dims = destination->shape();
        if (destination->dataType() != MLMultiArrayDataType::float32 ||
            dims != coreml::MLShape{1, kDecoderWidth, 1}) {
            std::string joined;
            for (std::size_t k = 0; k < dims.size(); ++k)
                joined.append(k ? "x" : "").append(std::to_string(dims[k]));
            throw ASRError::processingFailed("Prepared decoder step shape mismatch: " + joined);
        }
    } else {
        destination = alignedFloatStep(kDecoderWidth);
    }
    // Batch and time are both 1 by now, so the stride of the hidden axis alone reaches every
    // element from the start of the data. With a destination stride of 16, for example, element
    // 639 lands at offset 10224.
    const std::int64_t sourceStride = projection.strides()[hiddenAxis];
    const std::int64_t destinationStride = destination->strides()[1];
    // The copy takes int strides; a larger value would be changed by the casts below and address
    // the wrong memory.
    if (!fitsInt32(destinationStride))
        throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    if (!fitsInt32(sourceStride))
        throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    accelerate::scopy(static_cast<int>(kDecoderWidth), projection.data<float>(),
                      static_cast<int>(sourceStride), destination->data<float>(),
                      static_cast<int>(destinationStride));
    return destination;
}

JointStepResult TdtModelInference::runJointDecision(const EncoderFrameView& frames,
                                                    std::int64_t frameIndex,
                                                    const coreml::MLModel& jointModel,
                                                    TdtStepBuffers& buffers, bool readTopK) {
    // Only the encoder side is refreshed here. The decoder side is whatever was last written to
    // decoderStep, so several frames can be tried against the same decoder step.
    frames.copyFrame(frameIndex, buffers.encoderStep->data<float>(), buffers.encoderStepStride);
    // Assigning the whole map also drops the h_out and c_out backings left by a decoder step.
    predictionOptions.outputBackings = {{"token_id", buffers.tokenIdOut},
                                        {"token_prob", buffers.tokenProbOut},
                                        {"duration", buffers.durationOut}};
    const foundation::ComputePool::Alone alone;
    auto output = jointModel.prediction(*buffers.jointInput, predictionOptions);
    auto tokenId = requireMultiArray(*output, "token_id", "Joint decision output missing token_id");
    auto probability =
        requireMultiArray(*output, "token_prob", "Joint decision output missing token_prob");
    auto duration = requireMultiArray(*output, "duration", "Joint decision output missing duration");
    // Exactly one element each is required before the reads of index 0 below; an empty array would
    // have nothing there.
    if (tokenId->count() != 1 || probability->count() != 1 || duration->count() != 1)
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    // The scalars are copied out because the next joint call reuses the same output arrays.
    JointStepResult result;
    result.tokenId = tokenId->data<std::int32_t>()[0];
    result.probability = probability->data<float>()[0];
    // This is an index into the duration table, not a duration; durationForBin does the
    // translation.
    result.durationBin = duration->data<std::int32_t>()[0];
    // Without top-K the two optional fields stay empty and those outputs are never looked up.
    if (!readTopK) return result;
    result.topKIds = readInt32Array(*output, "top_k_ids");
    result.topKLogits = readFloat32Array(*output, "top_k_logits");
    // Both absent is accepted, so a model without top-K outputs still works; one without the other
    // is an error.
    if (result.topKIds.has_value() != result.topKLogits.has_value())
        throw ASRError::processingFailed(
            "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    // Ids and logits are matched by position, so unequal lengths would leave entries without a
    // partner.
    if (result.topKIds && result.topKIds->size() != result.topKLogits->size())
        throw ASRError::processingFailed("Joint decision top-K length mismatch: " +
                                         std::to_string(result.topKIds->size()) + " vs " +
                                         std::to_string(result.topKLogits->size()));
    return result;
}

std::optional<std::vector<int>> TdtModelInference::readInt32Array(
    const coreml::MLFeatureProvider& provider, const std::string& name) {
    return readArray<std::int32_t, int>(provider, name, MLMultiArrayDataType::int32, "Int32");
}

std::optional<std::vector<float>> TdtModelInference::readFloat32Array(
    const coreml::MLFeatureProvider& provider, const std::string& name) {
    return readArray<float, float>(provider, name, MLMultiArrayDataType::float32, "Float32");
}

// For outputs the step cannot do without: absence throws the caller's message, where the array
// readers above return nullopt.
std::shared_ptr<MLMultiArray> TdtModelInference::requireMultiArray(
    const coreml::MLFeatureProvider& provider, const std::string& name, const std::string& message) {
    auto value = provider.featureValue(name);
    if (!value || !value->multiArrayValue()) throw ASRError::processingFailed(message);
    return value->multiArrayValue();
}

// Valid indices run from 0 to the table size minus one, so five bins accept 0 to 4 and an empty
// table rejects every index.
int TdtModelInference::durationForBin(int index, const std::vector<int>& durationBins) {
    if (index < 0 || static_cast<std::size_t>(index) >= durationBins.size())
        throw ASRError::processingFailed("Duration bin index out of range: " +
                                         std::to_string(index));
    return durationBins[static_cast<std::size_t>(index)];
}

}  // namespace velomir

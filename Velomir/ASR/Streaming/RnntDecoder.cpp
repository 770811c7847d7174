/*
 * Turns each encoder frame into tokens by asking the networks repeatedly until they answer blank
 * or the step limit is reached. decode copies one frame column, passes it with the working State
 * to fusedStep or separateStep, and moves the returned h, c and token into that State only when
 * the token is neither blank nor end of utterance. Both step methods are const and give back the
 * same StepResult, so the loop does not depend on which models run. state_ is written by reset
 * and, in decode, just before the end-of-utterance return and the final one.
 */
#include "Velomir/ASR/Streaming/RnntDecoder.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Streaming/RnntDecoderError.hpp"
#include "Velomir/ASR/Streaming/RnntFrames.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <map>

namespace velomir {
namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using ArrayPointer = std::shared_ptr<MLMultiArray>;

// A value under this name that holds no array counts as missing too, so callers may dereference
// the result.
ArrayPointer requiredOutput(const MLFeatureProvider& result, const char* name) {
    auto value = result.featureValue(name);
    if (!value || !value->multiArrayValue()) throw RnntDecoderError::missingOutput(name);
    return value->multiArrayValue();
}

// The prediction output's last position when it holds several ([1, H, U], U >= 2).
ArrayPointer lastPosition(const ArrayPointer& prediction) {
    const auto& shape = prediction->shape();
    // With U = 3, column 2 is copied into a new [1, H, 1] array; with U = 1, or another rank, the
    // array passes through uncopied.
    if (shape.size() != 3 || shape[2] < 2) return prediction;
    return copyFrameColumn(*prediction, shape[2] - 1);
}

std::int32_t tokenOf(const MLMultiArray& tokenId) { return std::int32_t(tokenId.value(0)); }

}  // namespace

RnntDecoder::RnntDecoder(std::shared_ptr<coreml::MLModel> decoderModel, std::shared_ptr<coreml::MLModel> jointModel,
                         std::shared_ptr<coreml::MLModel> fusedModel)
    : decoderModel_(std::move(decoderModel)),
      jointModel_(std::move(jointModel)),
      fusedModel_(std::move(fusedModel)),
      state_(freshState()) {}

RnntDecoder::State RnntDecoder::freshState() {
    return {MLMultiArray::make({layers, 1, hiddenSize}, MLMultiArrayDataType::float32),
            MLMultiArray::make({layers, 1, hiddenSize}, MLMultiArrayDataType::float32), blankId};
}

// Replaces the arrays instead of clearing them, so a pointer copied earlier from hState or cState
// still sees the old values.
void RnntDecoder::reset() { state_ = freshState(); }

RnntDecoder::DecodeResult RnntDecoder::decode(const MLMultiArray& encoderOutput, std::int64_t startFrame,
                                              std::optional<std::int64_t> validFrames) {
    const auto& shape = encoderOutput.shape();
    if (shape.size() != 3)
        throw ASRError::processingFailed("the RNNT decoder needs an encoder output of shape [1, D, T], not " +
                                         coreml::shapeText(shape));
    const std::int64_t frames = shape[2];
    // validFrames can only shorten the range: with T = 3, a value of 10 gives 3 and a value of 2
    // gives 2.
    const std::int64_t endFrame = validFrames ? std::min(frames, *validFrames) : frames;
    DecodeResult result;
    if (endFrame <= startFrame) return result;

    // The copy shares the h and c arrays with state_; the loop replaces its pointers and does not
    // write into the arrays, so an exception leaves state_ as it was.
    State state = state_;
    for (std::int64_t t = std::max<std::int64_t>(startFrame, 0); t < endFrame; ++t) {
        const auto frame = copyFrameColumn(encoderOutput, t);
        for (int symbol = 0; symbol < maxSymbolsPerStep; ++symbol) {
            auto step = fusedModel_ ? fusedStep(state, frame) : separateStep(state, frame);
            if (step.token == eouId) {
                result.eouDetected = true;
                // Tokens accepted earlier in this call stay in the state; h and c of the ending
                // step are dropped.
                state_ = std::move(state);
                return result;
            }
            // Blank also drops the step's h and c, so the next frame feeds the same last token
            // with the same state again.
            if (step.token == blankId) break;
            result.tokenIds.push_back(step.token);
            result.tokenFrames.push_back(t);
            state = {std::move(step.h), std::move(step.c), step.token};
        }
    }
    state_ = std::move(state);
    return result;
}

RnntDecoder::StepResult RnntDecoder::separateStep(const State& state, const ArrayPointer& frame) const {
    MLDictionaryFeatureProvider predictionInput({{"targets", MLFeatureValue(int32Scalar(state.lastToken, {1, 1}))},
                                                 {"target_length", MLFeatureValue(int32Scalar(1))},
                                                 {"h_in", MLFeatureValue(state.h)},
                                                 {"c_in", MLFeatureValue(state.c)}});
    // Has to run before the joint network, which takes this output as its decoder_step.
    const auto prediction = decoderModel_->prediction(predictionInput);
    const auto decoderStep = lastPosition(requiredOutput(*prediction, "decoder"));
    MLDictionaryFeatureProvider jointInput(
        {{"encoder_step", MLFeatureValue(frame)}, {"decoder_step", MLFeatureValue(decoderStep)}});
    const auto decision = jointModel_->prediction(jointInput);
    const auto token = tokenOf(*requiredOutput(*decision, "token_id"));
    // Fetched even when the token is blank, so a missing h_out or c_out throws whatever was
    // decided.
    auto h = requiredOutput(*prediction, "h_out");
    auto c = requiredOutput(*prediction, "c_out");
    return {token, std::move(h), std::move(c)};
}

RnntDecoder::StepResult RnntDecoder::fusedStep(const State& state, const ArrayPointer& frame) const {
    MLDictionaryFeatureProvider input({{"targets", MLFeatureValue(int32Scalar(state.lastToken, {1, 1}))},
                                       {"h_in", MLFeatureValue(state.h)},
                                       {"c_in", MLFeatureValue(state.c)},
                                       {"encoder_step", MLFeatureValue(frame)}});
    const auto result = fusedModel_->prediction(input);
    const auto token = tokenOf(*requiredOutput(*result, "token_id"));
    auto h = requiredOutput(*result, "h_out");
    auto c = requiredOutput(*result, "c_out");
    return {token, std::move(h), std::move(c)};
}

}  // namespace velomir

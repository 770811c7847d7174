// The greedy step loop over one chunk's encoder frames and its fused step paths: each step feeds
// the last token, the decoder state and the frame (or its projection) to the first model the set
// allows, and either moves to the next frame on a blank or commits the token and steps again at
// the same frame, at most 10 times. The token, length and frame inputs are the recognizer's
// reusable buffers, rewritten in place; VELOMIR_DISABLE_TOKEN_PREALLOC (any value, read at the
// chunk's start and at every frame) makes fresh token and length arrays instead.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <cstdlib>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr int kMaxTokensPerFrame = 10;

bool tokenReuseDisabled() { return std::getenv("VELOMIR_DISABLE_TOKEN_PREALLOC") != nullptr; }

}  // namespace

void StreamingNemotronMultilingualAsrManager::runStepLoopLocked(ChunkDecoding& chunk) {
    static constexpr StepPathFailures kFailures{"B3+B1 fused decoder_joint_noencproj failed",
                                                "Triple-fused decoder_joint_argmax failed",
                                                "Fused decoder_joint failed",
                                                "Decoder failed",
                                                "Joint failed",
                                                true};
    const bool projectedSteps = chunk.encoderProj && decoderJointNoEncProj_;
    bool reuseDisabled = tokenReuseDisabled();
    for (std::int64_t t = 0; t < chunk.frames; ++t) {
        if (t > 0) reuseDisabled = tokenReuseDisabled();
        ArrayRef encoderStep = encoderStepBuf_, projectedStep;
        if (encoderStep)
            fillEncoderFrame(*encoderStep, *chunk.encoded, t);
        else
            encoderStep = makeEncoderFrame(*chunk.encoded, t);
        if (projectedSteps) {
            projectedStep = encoderProjStepBuf_;
            if (projectedStep)
                fillProjectedFrame(*projectedStep, *chunk.encoderProj, t);
            else
                projectedStep = makeProjectedFrame(*chunk.encoderProj, t);
        }
        for (int symbols = 0; symbols < kMaxTokensPerFrame; ++symbols) {
            const auto [token, length] = tokenInputsLocked(chunk.lastToken, reuseDisabled);
            auto choice = runStepLocked(token, length, chunk, encoderStep, projectedStep, kFailures);
            // A blank leaves the token and state as they were: the next frame starts from them.
            if (choice.token == config_.blankIdx) break;
            commitEmittedToken(choice.token, t, std::move(choice.h), std::move(choice.c), chunk);
        }
    }
}

std::pair<StreamingNemotronMultilingualAsrManager::ArrayRef, StreamingNemotronMultilingualAsrManager::ArrayRef>
StreamingNemotronMultilingualAsrManager::tokenInputsLocked(std::int32_t lastToken, bool fresh) const {
    ArrayRef token = fresh ? nullptr : tokenInputBuf_;
    if (token)
        token->data<std::int32_t>()[0] = lastToken;
    else
        token = int32Scalar(lastToken, {1, 1});
    ArrayRef length = fresh || !tokenLenBuf_ ? int32Scalar(1) : tokenLenBuf_;
    return {std::move(token), std::move(length)};
}

StreamingNemotronMultilingualAsrManager::StepChoice StreamingNemotronMultilingualAsrManager::runStepLocked(
    const ArrayRef& token, const ArrayRef& length, const ChunkDecoding& chunk, const ArrayRef& encoderStep,
    const ArrayRef& projectedStep, const StepPathFailures& failures) {
    if (projectedStep && decoderJointNoEncProj_)
        return runFusedStepLocked(*decoderJointNoEncProj_, decoderJointNoEncProjPredictionOptions_, false, token, length,
                                  chunk, "encoder_proj", projectedStep, failures.projected);
    if (decoderJointArgmax_ && !canApplyVocabularyBiasLocked())
        return runFusedStepLocked(*decoderJointArgmax_, decoderJointArgmaxPredictionOptions_, true, token, length, chunk,
                                  "encoder", encoderStep, failures.argmax);
    if (decoderJoint_)
        return runFusedStepLocked(*decoderJoint_, decoderJointPredictionOptions_, false, token, length, chunk,
                                  "encoder", encoderStep, failures.merged);
    if (decoder_ && joint_) return runBareStepLocked(token, length, chunk, encoderStep, failures);
    throw ASRError::processingFailed("No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint");
}

StreamingNemotronMultilingualAsrManager::StepChoice StreamingNemotronMultilingualAsrManager::runFusedStepLocked(
    const coreml::MLModel& model, const std::optional<coreml::MLPredictionOptions>& options, bool returnsTokenId,
    const ArrayRef& token, const ArrayRef& tokenLength, const ChunkDecoding& chunk, const char* frameInput,
    const ArrayRef& frame, const char* failure) {
    const coreml::MLDictionaryFeatureProvider input({
        {"token", MLFeatureValue(token)},
        {"token_length", MLFeatureValue(tokenLength)},
        {"h_in", MLFeatureValue(chunk.h)},
        {"c_in", MLFeatureValue(chunk.c)},
        {frameInput, MLFeatureValue(frame)},
    });
    const auto result = model.asyncPrediction(input, options.value_or(coreml::MLPredictionOptions{}));
    const auto chosen = multiArrayOutput(*result, returnsTokenId ? "token_id" : "logits");
    auto h = multiArrayOutput(*result, "h_out");
    auto c = multiArrayOutput(*result, "c_out");
    if (!chosen || chosen->count() == 0 || !h || !c) throw ASRError::processingFailed(failure);
    // "token_id" is read before the model's next call may overwrite its backing.
    const std::int64_t id = returnsTokenId ? std::int64_t(std::int32_t(chosen->value(0))) : biasedArgmaxLocked(*chosen);
    return {id, std::move(h), std::move(c)};
}

}  // namespace velomir

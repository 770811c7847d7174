// The speculative decoder over a chunk's blank runs: windows of K frames (K from the batched
// joint's "encoder_proj" input), each scored by one decoder call on the last token and state and
// one joint_noencproj_batched call over the window's projected frames. A window whose frames all
// choose the blank is passed over whole; at the first frame that chooses a symbol, the symbol is
// committed with the window's decoder state and the frame is drained of the symbols after it by
// the single-step paths (at most 9 more; the bare path with default prediction options), and the
// next window starts at the frame after it. Taken when the batched joint and the bare decoder are
// loaded, the chunk has projected frames and VELOMIR_ENABLE_SMART_SPECULATIVE, as it was when the
// recognizer was made, is not "0", "false" or "no" (any case). Nothing committed is taken back when a call fails.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronBatchedWindow.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <algorithm>

namespace velomir {
namespace {

using coreml::MLFeatureValue;

constexpr int kDrainedSymbolsPerFrame = 9;  // after the window's own symbol: 10 a frame at most

}  // namespace

bool StreamingNemotronMultilingualAsrManager::speculativeDecodingChosenLocked(const ChunkDecoding& chunk) const {
    if (isExplicitlyFalse(smartSpeculativeSetting_)) return false;
    return jointNoEncProjBatched_ && decoder_ && chunk.encoderProj;
}

void StreamingNemotronMultilingualAsrManager::decodeChunkSpeculativelyLocked(ChunkDecoding& chunk) {
    const std::int64_t windowLength = jointNoEncProjBatchedK_;
    if (!encProjBatchReusable_ || encProjBatchReusable_->shape()[1] != windowLength)
        encProjBatchReusable_ =
            coreml::MLMultiArray::make({1, windowLength, kBatchedJointWidth}, coreml::MLMultiArrayDataType::float32);
    const auto& projected = *chunk.encoderProj;
    if (projected.shape().size() != 3 || projected.shape()[2] != kBatchedJointWidth)
        throw ASRError::processingFailed("Speculative decoding needs encoder_proj frames 640 wide");
    const auto blank = config_.blankIdx;

    for (std::int64_t t = 0; t < chunk.frames;) {
        const std::int64_t rows = std::min(chunk.frames - t, windowLength);
        const auto [token, length] = tokenInputsLocked(chunk.lastToken, false);
        const auto decoded = decoder_->asyncPrediction(
            coreml::MLDictionaryFeatureProvider({{"token", MLFeatureValue(token)},
                                                 {"token_length", MLFeatureValue(length)},
                                                 {"h_in", MLFeatureValue(chunk.h)},
                                                 {"c_in", MLFeatureValue(chunk.c)}}),
            decoderPredictionOptions_.value_or(coreml::MLPredictionOptions{}));
        const auto decoderOut = multiArrayOutput(*decoded, "decoder_out");
        auto h = multiArrayOutput(*decoded, "h_out");
        auto c = multiArrayOutput(*decoded, "c_out");
        if (!decoderOut || !h || !c) throw ASRError::processingFailed("Speculative decoder failed");
        const auto decoderFrame = copyFirstFrame(*decoderOut, "decoder_out");

        fillProjectedWindow(*encProjBatchReusable_, projected, t, rows);
        const auto joined = jointNoEncProjBatched_->asyncPrediction(
            coreml::MLDictionaryFeatureProvider(
                {{"encoder_proj", MLFeatureValue(encProjBatchReusable_)}, {"decoder", MLFeatureValue(decoderFrame)}}),
            jointNoEncProjBatchedPredictionOptions_.value_or(coreml::MLPredictionOptions{}));
        const auto logits = multiArrayOutput(*joined, "logits");
        if (!logits || logits->shape().size() != 4 || logits->shape()[1] < rows || logits->shape()[3] < 1)
            throw ASRError::processingFailed("Speculative joint_noencproj_batched failed");

        const auto* candidates = vocabularyBias_ ? &vocabularyBias_->currentCandidates() : nullptr;
        std::int64_t hit = -1;
        BatchedFrameChoice choice;
        for (std::int64_t i = 0; i < rows && hit < 0; ++i) {
            choice = chooseBatchedFrame(*logits, i, blank, candidates);
            if (choice.chosen != choice.best)
                logBiasFlip(choice.best, choice.bestLogit, choice.chosen, choice.chosenLogit);
            if (choice.chosen != blank) hit = i;
        }
        ++specWindowsTotal_;
        if (hit < 0) {
            ++specWindowsAllBlank_;
            t += rows;
            continue;
        }
        ++specWindowsHitNonBlank_;
        const std::int64_t frame = t + hit;
        commitEmittedToken(choice.chosen, frame, std::move(h), std::move(c), chunk);
        drainHitFrameLocked(frame, chunk);
        t = frame + 1;
    }
}

void StreamingNemotronMultilingualAsrManager::drainHitFrameLocked(std::int64_t frame, ChunkDecoding& chunk) {
    static constexpr StepPathFailures kFailures{"Drain B3+B1 failed", "Drain B2 failed",    "Drain B1 failed",
                                                "Drain decoder failed", "Drain joint failed", false};
    ArrayRef encoderStep = encoderStepBuf_, projectedStep;
    if (encoderStep)
        fillEncoderFrame(*encoderStep, *chunk.encoded, frame);
    else
        encoderStep = makeEncoderFrame(*chunk.encoded, frame);
    if (decoderJointNoEncProj_) {
        projectedStep = encoderProjStepBuf_;
        if (projectedStep)
            fillProjectedFrame(*projectedStep, *chunk.encoderProj, frame);
        else
            projectedStep = makeProjectedFrame(*chunk.encoderProj, frame);
    }
    for (int drained = 0; drained < kDrainedSymbolsPerFrame; ++drained) {
        const auto [token, length] = tokenInputsLocked(chunk.lastToken, false);
        auto choice = runStepLocked(token, length, chunk, encoderStep, projectedStep, kFailures);
        if (choice.token == config_.blankIdx) return;
        commitEmittedToken(choice.token, frame, std::move(choice.h), std::move(choice.c), chunk);
    }
}

}  // namespace velomir

// An empty decode of audible audio is retried under the other length policies; only a
// confident retry replaces it.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/ASRConstants.hpp"

#include <algorithm>

namespace velomir {
namespace {

// Tokens that were decoded but set aside count as heard, so a pass whose tokens all fell before
// the suppression frame is not retried.
bool isEmptyDecode(const TdtHypothesis& hypothesis) {
    return hypothesis.ySequence.empty() && hypothesis.suppressedTokens.empty();
}

std::string secondsText(int samples) {
    return foundation::fixedDecimal(double(samples) / double(ASRConstants::sampleRate), 1);
}

}  // namespace

AsrManager::InferenceResult AsrManager::runInferencePassWithRecovery(const std::vector<float>& samples,
                                                                     std::optional<int> validSampleCount,
                                                                     std::optional<int> validFrameCount,
                                                                     TdtDecoderState& decoderState,
                                                                     const DecodeWindow& window) {
    // transcribeStreamingChunk calls this method while it holds the same mutex, so the mutex has
    // to be one its owner can lock again.
    std::lock_guard lock(mutex_);
    const int validLength = validSampleCount.value_or(int(samples.size()));
    const int audible = std::min(int(samples.size()), validLength);
    // Taken before the first pass, which changes decoderState. It doubles as the permission to
    // retry: without it an empty first pass is returned as it is.
    std::optional<TdtDecoderState> snapshot;
    if (window.retriesEmptyDecode && asrModels_ && isV3Family(asrModels_->version) && hasSpeechEnergy(samples, audible))
        snapshot = TdtDecoderState::copying(decoderState);

    auto first = runPass(samples, validSampleCount, validFrameCount, DecodeLengthPolicy(), decoderState, window);
    if (!isEmptyDecode(first.first) || !snapshot) return first;

    // Policies are tried in list order and the first confident result wins. Each starts from its
    // own copy of the snapshot, so a rejected retry leaves no trace in the next one or in
    // decoderState.
    for (const DecodeLengthPolicy policy : emptyDecodeRetryPolicies) {
        TdtDecoderState retryState = TdtDecoderState::copying(*snapshot);
        auto retry = runPass(samples, validSampleCount, validFrameCount, policy, retryState, window);
        if (!isHighConfidenceHypothesis(retry.first)) continue;
        logger_.info("Empty decode of " + secondsText(validLength) + " s of speech recovered with the " +
                     describeLengthPolicy(policy) + " length policy (#909): " +
                     std::to_string(retry.first.ySequence.size()) + " tokens");
        // The state has to match the returned tokens, since the caller goes on decoding from it.
        decoderState = std::move(retryState);
        return retry;
    }
    // No retry was confident: the empty result goes back with the state the first pass left.
    return first;
}

}  // namespace velomir

// One chunk of the end-of-utterance recognizer: features, encoder, decoder, the token lists and
// the end-of-utterance debounce.
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Streaming/RnntDecoder.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Tokenizer.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <string>

namespace velomir {

// Turns one full window into tokens and moves the stream on by one shift. The caller must hold the
// manager's lock and have models installed, otherwise notInitialized is thrown before any state
// changes.
void StreamingEouAsrManager::processChunkLocked(std::span<const float> samples) {
    if (!streamingEncoder_ || !caches_ || !rnntDecoder_) throw ASRError::notInitialized();

    const auto features = melProcessor_.compute(samples, 0);
    auto step = runStreamingEncoder(*streamingEncoder_, features.values, features.frameCount, *caches_);
    const auto decoded = rnntDecoder_->decode(*step.encodedOutput, 0, geometry_.encoderFrames);
    // The new caches are stored only after decoding returns, so an exception from the encoder or
    // decoder leaves caches_ and the token lists as they were.
    caches_ = std::move(step.caches);
    if (debugFeatures_)
        debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), features.values.begin(), features.values.end());

    const bool producedTokens = !decoded.tokenIds.empty();
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), decoded.tokenIds.begin(), decoded.tokenIds.end());
    // An id the vocabulary lacks is written as "<id:N>", so a token is never dropped from the raw
    // strings.
    if (tokenizer_)
        for (auto id : decoded.tokenIds)
            accumulatedRawTokenStrings_.push_back(tokenizer_->token(id).value_or("<id:" + std::to_string(id) + ">"));
    // Frames count from the start of the stream, so processedChunks_ must still hold the number of
    // earlier chunks here.
    const auto times = frameTimestampsMs(std::int64_t(processedChunks_) * geometry_.encoderFrames, decoded.tokenFrames,
                                         encoderFrameMs(chunkSize_));
    accumulatedTokenTimestampsMs_.insert(accumulatedTokenTimestampsMs_.end(), times.begin(), times.end());
    if (partialCallback_ && tokenizer_ && producedTokens)
        calls_.queue(partialCallback_, transcriptLocked());

    // The clock moves before the end-of-utterance check and the chunk number after it. With 80 ms
    // shifts, chunk 32 is therefore reported at 33 × 80 = 2640 ms.
    totalSamplesProcessed_ += geometry_.shiftSamples;
    updateEndOfUtteranceLocked(producedTokens, decoded.eouDetected);
    ++processedChunks_;
}

void StreamingEouAsrManager::updateEndOfUtteranceLocked(bool producedTokens, bool eouToken) {
    // New tokens cancel a pending end, even when the same chunk also carried an end token;
    // eouDetected_ is left alone.
    if (producedTokens) {
        eouFirstDetectedAt_.reset();
        return;
    }
    if (!eouToken && !eouFirstDetectedAt_) return;
    const std::int64_t samples = totalSamplesProcessed_;
    if (!eouFirstDetectedAt_) eouFirstDetectedAt_ = samples;
    // With 80 ms shifts and a 1280 ms debounce, an end first seen at 1360 ms is still pending at
    // 2560 (1200 elapsed) and confirmed at 2640. Later chunks need no further end token, and
    // eouDetected_ keeps the confirmation from repeating.
    if (eouDetected_ || (samples - *eouFirstDetectedAt_) * 1000 / 16000 < eouDebounceMs_) return;
    eouDetected_ = true;
    const std::int64_t milliseconds = samples * 1000 / 16000;
    logger_.info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " (" + std::to_string(milliseconds) +
                 "ms)");
    accumulatedEouTimestampsMs_.push_back(milliseconds);
    if (eouCallback_ && tokenizer_) calls_.queue(eouCallback_, transcriptLocked());
}

}  // namespace velomir

// One chunk of the multilingual stream: the voice gate, the encoder stage (or the output the
// previous chunk prefetched), the prefetch of the following chunk on a thread of its own, the
// speculative decoder or the step loop, and the chunk end that keeps the decoder state,
// advances the time base, stores the prefetch's result and reports the transcript so far.
//
// The prefetch starts from copies of the caches and mel carry as they stand after this chunk and
// of the prompt id; it never touches the recognizer, and it is joined (cancelled first on any
// failure) before the chunk returns. A prefetch that fails is dropped: the next chunk then runs
// its own encoder stage from the caches this chunk left.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderStep.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronVoiceGate.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/TaskGroup.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <cstdlib>

namespace velomir {
namespace {

using coreml::MLFeatureValue;

constexpr std::int64_t kProjectedWidth = 640;  // the projected step buffer's fixed width

}  // namespace

struct StreamingNemotronMultilingualAsrManager::PrefetchInputs {
    std::vector<float> samples;
    ModelRef encoder;
    NemotronMelExtractor melExtractor;
    ArrayRef cacheChannel, cacheTime, cacheLen, melCache;
    std::int32_t promptId = 0;
    std::int64_t totalMelFrames = 0, preEncodeCache = 0;
    NemotronVoiceGate gate;
};

std::uint64_t StreamingNemotronMultilingualAsrManager::nowNanos() const {
    return std::uint64_t(foundation::toNanoseconds(clock_.monotonicSeconds()));
}

bool StreamingNemotronMultilingualAsrManager::voiceGatePassesLocked(std::span<const float> samples) {
    const auto gate = NemotronVoiceGate::process();
    if (!gate.isOn()) return true;
    if (!gate.isQuiet(samples)) {
        vadConsecutiveLowChunks_ = 0;
        return true;
    }
    if (++vadConsecutiveLowChunks_ < gate.hangoverChunks) return true;
    // Skipped, but its frames still count so that later tokens keep their true times.
    ++vadSkipCount_;
    absoluteFrameBase_ += std::int64_t(samples.size() / kEncoderFrameSamples);
    return false;
}

void StreamingNemotronMultilingualAsrManager::processChunkLocked(std::span<const float> samples,
                                                                 std::optional<std::span<const float>> nextSamples) {
    if (!melExtractor_ || !encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_ ||
        !tokenizer_)
        throw ASRError::notInitialized();
    ChunkDecoding chunk{hState_, cState_, lastToken_, {}, nullptr, nullptr, 0};
    ++chunkCount_;
    if (!voiceGatePassesLocked(samples)) return;

    if (!prefetchedEncoded_) {
        encodeChunkLocked(samples, chunk);
    } else {
        // Encoded while the previous chunk decoded: the caches and carry already stand after it.
        const auto prepStart = nowNanos();
        chunk.encoded = std::move(prefetchedEncoded_);
        chunk.encoderProj = std::move(prefetchedEncoderProj_);
        prefetchedEncoded_.reset();
        prefetchedEncoderProj_.reset();
        prefetchedMel_.reset();
        prepNanos_ += nowNanos() - prepStart;
    }
    checkEncodedOutput(*chunk.encoded, config_.encoderDim);
    chunk.frames = chunk.encoded->shape()[2];
    if (!decoderJointNoEncProj_ && !jointNoEncProjBatched_) chunk.encoderProj.reset();  // nothing reads it
    if (chunk.encoderProj) checkProjectedOutput(*chunk.encoderProj, chunk.frames, kProjectedWidth);

    // Leaving by an error destroys the group, which cancels and joins the prefetch.
    std::optional<foundation::TaskGroup<std::optional<NextChunkEncoding>>> prefetch;
    if (nextSamples && !encoderState_ && cacheChannel_ && cacheTime_ && cacheLen_ && prefetchMelExtractor_ &&
        !std::getenv("VELOMIR_DISABLE_TRIPLE_STAGE")) {
        PrefetchInputs inputs{{nextSamples->begin(), nextSamples->end()},
                              encoder_,
                              *prefetchMelExtractor_,
                              cacheChannel_,
                              cacheTime_,
                              cacheLen_,
                              melCache_,
                              currentPromptId_,
                              config_.totalMelFrames,
                              config_.preEncodeCache,
                              NemotronVoiceGate::process()};
        prefetch.emplace();
        prefetch->spawn([inputs = std::move(inputs)] { return prefetchNextChunk(inputs); });
    }

    const auto decodeStart = nowNanos();
    if (speculativeDecodingChosenLocked(chunk))
        decodeChunkSpeculativelyLocked(chunk);
    else if (chunk.frames > 0)
        runStepLoopLocked(chunk);

    decNanos_ += nowNanos() - decodeStart;
    lastToken_ = chunk.lastToken;
    hState_ = std::move(chunk.h);
    cState_ = std::move(chunk.c);
    if (prefetch) {
        std::optional<NextChunkEncoding> next;
        try {
            next = prefetch->next();
        } catch (const std::exception&) {
            // Dropped: the next chunk encodes itself.
        }
        if (next) {
            prefetchedEncoded_ = std::move(next->encoded);
            prefetchedEncoderProj_ = std::move(next->encoderProj);
            cacheChannel_ = std::move(next->cacheChannel);
            cacheTime_ = std::move(next->cacheTime);
            cacheLen_ = std::move(next->cacheLen);
            melCache_ = std::move(next->melCache);
        }
    }
    absoluteFrameBase_ += chunk.frames;
    ++processedChunks_;
    if (!chunk.tokens.empty() && partialCallback_) partialCallback_(tokenizer_->decode(accumulatedTokenIds_).text);
}

void StreamingNemotronMultilingualAsrManager::encodeChunkLocked(std::span<const float> samples, ChunkDecoding& chunk) {
    const auto prepStart = nowNanos();
    ArrayRef mel = std::move(prefetchedMel_);
    prefetchedMel_.reset();
    if (!mel) mel = melExtractor_->melFeatures(samples);
    prepNanos_ += nowNanos() - prepStart;
    const auto encoderStart = nowNanos();

    std::map<std::string, MLFeatureValue> features{
        {"mel", MLFeatureValue(nemotronEncoderMel(*mel, melCache_.get(), config_.totalMelFrames, config_.preEncodeCache))},
        {"mel_length", MLFeatureValue(int32Scalar(std::int32_t(config_.totalMelFrames)))},
        {"cache_len", MLFeatureValue(cacheLen_)},
        {"prompt_id", MLFeatureValue(int32Scalar(currentPromptId_))},
    };
    const auto options = encoderPredictionOptions_.value_or(coreml::MLPredictionOptions{});
    std::shared_ptr<coreml::MLFeatureProvider> result;
    if (encoderState_) {
        result = encoder_->prediction(coreml::MLDictionaryFeatureProvider(std::move(features)), *encoderState_, options);
        if (auto length = multiArrayOutput(*result, "cache_len_out")) cacheLen_ = std::move(length);
    } else {
        features.emplace("cache_channel", MLFeatureValue(cacheChannel_));
        features.emplace("cache_time", MLFeatureValue(cacheTime_));
        result = encoder_->asyncPrediction(coreml::MLDictionaryFeatureProvider(std::move(features)), options);
        if (auto channel = multiArrayOutput(*result, "cache_channel_out")) cacheChannel_ = std::move(channel);
        if (auto time = multiArrayOutput(*result, "cache_time_out")) cacheTime_ = std::move(time);
        if (auto length = multiArrayOutput(*result, "cache_len_out")) cacheLen_ = std::move(length);
    }
    chunk.encoded = multiArrayOutput(*result, "encoded");
    if (!chunk.encoded) throw ASRError::processingFailed("Encoder failed to produce output");
    chunk.encoderProj = multiArrayOutput(*result, "encoder_proj");
    encNanos_ += nowNanos() - encoderStart;
    melCache_ = nemotronMelCarry(*mel, config_.preEncodeCache);
}

std::optional<StreamingNemotronMultilingualAsrManager::NextChunkEncoding>
StreamingNemotronMultilingualAsrManager::prefetchNextChunk(const PrefetchInputs& inputs) {
    if (!inputs.gate.allowsPrefetch(inputs.samples)) return std::nullopt;
    const auto mel = inputs.melExtractor.melFeatures(inputs.samples);
    const coreml::MLDictionaryFeatureProvider features({
        {"mel", MLFeatureValue(nemotronEncoderMel(*mel, inputs.melCache.get(), inputs.totalMelFrames,
                                                  inputs.preEncodeCache))},
        {"mel_length", MLFeatureValue(int32Scalar(std::int32_t(inputs.totalMelFrames)))},
        {"cache_channel", MLFeatureValue(inputs.cacheChannel)},
        {"cache_time", MLFeatureValue(inputs.cacheTime)},
        {"cache_len", MLFeatureValue(inputs.cacheLen)},
        {"prompt_id", MLFeatureValue(int32Scalar(inputs.promptId))},
    });
    // Fresh options: nothing it returns may share a backing with the arrays the chunk reads.
    const auto result = inputs.encoder->asyncPrediction(features, coreml::MLPredictionOptions{});
    NextChunkEncoding next{multiArrayOutput(*result, "encoded"),           multiArrayOutput(*result, "encoder_proj"),
                           multiArrayOutput(*result, "cache_channel_out"), multiArrayOutput(*result, "cache_time_out"),
                           multiArrayOutput(*result, "cache_len_out"),     nullptr};
    if (!next.encoded || !next.cacheChannel || !next.cacheTime || !next.cacheLen) return std::nullopt;
    next.melCache = nemotronMelCarry(*mel, inputs.preEncodeCache);
    return next;
}

}  // namespace velomir

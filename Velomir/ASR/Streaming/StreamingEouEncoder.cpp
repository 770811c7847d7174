/*
 * Packs a window's features and the stream's caches into named model inputs, runs the encoder once
 * and gathers its outputs into a new step. No state is kept here: the caller starts from the zero
 * caches, passes them in, and must feed the returned caches to the next call, in stream order. A
 * missing encoded output is an error, whereas a missing cache output means the previous cache is
 * carried on.
 */
#include "Velomir/ASR/Streaming/StreamingEouEncoder.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/EncoderCacheManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <algorithm>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr std::int64_t kMelBands = 128;

// The output `name` when the encoder gave it as an array, else `kept`.
std::shared_ptr<MLMultiArray> updated(const coreml::MLFeatureProvider& result, const char* name,
                                      const std::shared_ptr<MLMultiArray>& kept) {
    // The fallback shares the caller's array instead of copying it, so old and new cache sets may
    // point to the same memory.
    auto value = result.featureValue(name);
    return value && value->multiArrayValue() ? value->multiArrayValue() : kept;
}

}  // namespace

StreamingEncoderCaches StreamingEncoderCaches::zeros(StreamingChunkSize size) {
    // These three shapes are the same for each chunk size; only the width of the pre-cache below
    // follows the geometry.
    auto initial = EncoderCacheManager::makeInitialCache({{17, 1, 70, 512}, {17, 1, 512, 8}, {1}});
    return {EncoderCacheManager::makeZeroedArray({1, kMelBands, geometry(size).preCacheFrames},
                                                 MLMultiArrayDataType::float32),
            std::move(initial.channelCache), std::move(initial.timeCache), std::move(initial.cacheLength)};
}

StreamingEncoderStep runStreamingEncoder(const coreml::MLModel& encoder, std::span<const float> melFeatures,
                                         int frames, const StreamingEncoderCaches& caches) {
    auto audioSignal = MLMultiArray::make({1, kMelBands, frames}, MLMultiArrayDataType::float32);
    // The copy is bounded by both sides: with 17 frames the array holds 128 × 17 = 2176 values, so
    // extra features are dropped and a shorter span is not read past its end.
    std::copy_n(melFeatures.begin(), std::min(melFeatures.size(), audioSignal->count()), audioSignal->data<float>());
    const auto audioLength = int32Scalar(frames);
    coreml::MLDictionaryFeatureProvider input({{"audio_signal", MLFeatureValue(audioSignal)},
                                               {"audio_length", MLFeatureValue(audioLength)},
                                               {"pre_cache", MLFeatureValue(caches.preCache)},
                                               {"cache_last_channel", MLFeatureValue(caches.cacheLastChannel)},
                                               {"cache_last_time", MLFeatureValue(caches.cacheLastTime)},
                                               {"cache_last_channel_len", MLFeatureValue(caches.cacheLastChannelLen)}});
    const auto result = encoder.asyncPrediction(input);
    auto encoded = result->featureValue("encoded_output");
    // Without encoded frames there is nothing to decode, so this throws before a step with new
    // caches can reach the caller.
    if (!encoded || !encoded->multiArrayValue()) throw ASRError::processingFailed("Missing encoder output");
    return {encoded->multiArrayValue(),
            {updated(*result, "new_pre_cache", caches.preCache),
             updated(*result, "new_cache_last_channel", caches.cacheLastChannel),
             updated(*result, "new_cache_last_time", caches.cacheLastTime),
             updated(*result, "new_cache_last_channel_len", caches.cacheLastChannelLen)}};
}

}  // namespace velomir

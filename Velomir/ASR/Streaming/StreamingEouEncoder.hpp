#pragma once
// One call of the end-of-utterance recognizer's cache-aware streaming encoder: a window's log-mel
// features and the four caches in, the encoded frames and the updated caches out.
//
//   inputs   "audio_signal" [1, 128, F] float (mel-major), "audio_length" [1] int32 (F),
//            "pre_cache" [1, 128, P], "cache_last_channel" [17, 1, 70, 512],
//            "cache_last_time" [17, 1, 512, 8], "cache_last_channel_len" [1] int32
//   outputs  "encoded_output" [1, D, T], and "new_" + each cache's name
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"

#include <memory>
#include <span>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

struct StreamingEncoderCaches {
    std::shared_ptr<coreml::MLMultiArray> preCache;             // [1, 128, preCacheFrames] float
    std::shared_ptr<coreml::MLMultiArray> cacheLastChannel;     // [17, 1, 70, 512] float
    std::shared_ptr<coreml::MLMultiArray> cacheLastTime;        // [17, 1, 512, 8] float
    std::shared_ptr<coreml::MLMultiArray> cacheLastChannelLen;  // [1] int32

    // The zero caches a stream of `size` starts from; throws the allocation error.
    static StreamingEncoderCaches zeros(StreamingChunkSize size);
};

struct StreamingEncoderStep {
    std::shared_ptr<coreml::MLMultiArray> encodedOutput;
    StreamingEncoderCaches caches;  // each output the encoder gave, else the cache it was given
};

// Runs `encoder` on mel-major features (128 × frames values). Throws the model's error, and
// ASRError::processingFailed("Missing encoder output") when "encoded_output" is absent; the
// caller's caches are never changed.
StreamingEncoderStep runStreamingEncoder(const coreml::MLModel& encoder, std::span<const float> melFeatures,
                                         int frames, const StreamingEncoderCaches& caches);

}  // namespace velomir

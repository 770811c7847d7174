#pragma once
// One call of a Nemotron cache-aware streaming encoder, as both Nemotron recognizers make it: the
// chunk's mel frames behind the frames carried from the chunk before, the three encoder caches in,
// the encoded frames and the updated caches out. Nothing here changes the caller's state: the
// caller keeps the returned caches and carry only once its whole chunk has succeeded.
//
//   inputs   "mel" [1, melFeatures, totalMelFrames] fp32, "mel_length" [1] int32
//            (totalMelFrames), "cache_channel", "cache_time" (the configuration's shapes, fp32),
//            "cache_len" [1] int32
//   outputs  "encoded" [1, D, T] and "cache_channel_out", "cache_time_out", "cache_len_out"
#include <cstdint>
#include <memory>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

struct NemotronEncoderCaches {
    std::shared_ptr<coreml::MLMultiArray> channel;  // fp32, the configuration's cacheChannelShape
    std::shared_ptr<coreml::MLMultiArray> time;     // fp32, cacheTimeShape
    std::shared_ptr<coreml::MLMultiArray> length;   // int32 [1]

    // The caches a stream starts from: zeros, and a length of 1. Throws the allocation error.
    static NemotronEncoderCaches initial(const std::vector<std::int64_t>& channelShape,
                                         const std::vector<std::int64_t>& timeShape);
};

struct NemotronEncoderStep {
    std::shared_ptr<coreml::MLMultiArray> encoded;  // null when the encoder gave no "encoded"
    NemotronEncoderCaches caches;                   // each "_out" given, else the cache passed in
};

// The encoder's mel input: [1, bins, totalFrames] zeros; the carried frames (none at the start
// of a stream) in columns 0, 1, ..., then the first min(totalFrames - carryFrames, F) frames of
// `features` ([1, bins, F]) from column carryFrames on. Throws the allocation error.
std::shared_ptr<coreml::MLMultiArray> nemotronEncoderMel(const coreml::MLMultiArray& features,
                                                         const coreml::MLMultiArray* carried,
                                                         std::int64_t totalFrames, std::int64_t carryFrames);

// The last min(F, carryFrames) frames of `features` ([1, bins, F]), all bins, as a new array.
std::shared_ptr<coreml::MLMultiArray> nemotronMelCarry(const coreml::MLMultiArray& features,
                                                       std::int64_t carryFrames);

// Runs `encoder` on `mel` (its frame count as "mel_length") and `caches`. Throws the model's
// error.
NemotronEncoderStep runNemotronEncoder(const coreml::MLModel& encoder, std::shared_ptr<coreml::MLMultiArray> mel,
                                       const NemotronEncoderCaches& caches);

}  // namespace velomir

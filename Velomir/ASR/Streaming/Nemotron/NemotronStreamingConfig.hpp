#pragma once
// The streaming geometry of one English Nemotron model folder, as its metadata.json gives it:
// how many mel frames the cache-aware encoder takes per call, how large its caches are and how
// large the vocabulary is. A plain value.
//
// The defaults describe the 2240 ms model; a key that is missing (or not an integer, or for the
// shapes not an array of integers) reads as the 1120 ms model's value instead:
//
//   field             key                  default           if absent
//   sampleRate        sample_rate          16000             16000
//   melFeatures       mel_features         128               128
//   chunkMelFrames    chunk_mel_frames     224               112
//   chunkMs           chunk_ms             2240              1120
//   preEncodeCache    pre_encode_cache     9                 9
//   totalMelFrames    total_mel_frames     233               121
//   vocabSize         vocab_size           1024              1024
//   blankIdx          blank_idx            1024              1024
//   encoderDim        encoder_dim          1024              1024
//   decoderHidden     decoder_hidden       640               640
//   decoderLayers     decoder_layers       2                 2
//   cacheChannelShape cache_channel_shape  [1, 24, 70, 1024] [1, 24, 70, 1024]
//   cacheTimeShape    cache_time_shape     [1, 24, 1024, 8]  [1, 24, 1024, 8]
//
// load reads each key on its own and checks nothing; validate, which a loader calls before it
// sizes anything from the values, refuses what no model can have.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velomir {

struct NemotronStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 224;
    std::int64_t chunkMs = 2240;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 233;
    std::int64_t vocabSize = 1024;
    std::int64_t blankIdx = 1024;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};

    // Samples of one chunk: chunkMelFrames mel frames of 160 samples.
    std::int64_t chunkSamples() const { return chunkMelFrames * 160; }

    // Throws the file's read error and the JSON parser's error unchanged, and
    // ASRError::processingFailed "Invalid metadata.json format" when the top level is no object.
    static NemotronStreamingConfig load(const std::filesystem::path& file);

    // ASRError::processingFailed naming the first key whose value is out of bounds: cache shapes
    // of rank 4 with dimensions of at least 1 and a bounded size, positive counts, total frames
    // no fewer than the pre-encode cache, a blank index within 32 bits.
    void validate() const;
    // "1120ms chunks, 112 mel frames" for the line the loader logs.
    std::string describe() const;

    bool operator==(const NemotronStreamingConfig&) const = default;
};

}  // namespace velomir

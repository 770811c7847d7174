#pragma once
// The bounds a Nemotron configuration read from a downloaded metadata.json must keep before a
// recognizer sizes anything from it. Each check throws ASRError::processingFailed naming the
// key and its value. requireGeometry checks the fields the English and multilingual
// configurations share.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velomir::nemotronchecks {

// Frame counts and widths: a chunk of a minute at most, mel bins and layers far past any model.
inline constexpr std::int64_t kMaxFrames = 6000;
inline constexpr std::int64_t kMaxMelBins = 1024;
inline constexpr std::int64_t kMaxLayers = 64;
inline constexpr std::int64_t kMaxWidth = 1 << 20;  // sample rate, vocabulary, model widths
// Elements of one encoder cache: 256 MiB of 32-bit floats.
inline constexpr std::int64_t kMaxCacheElements = std::int64_t(1) << 26;

void requireWithin(std::string_view key, std::int64_t value, std::int64_t lowest, std::int64_t highest);
void requireInt32(std::string_view key, std::int64_t value);
// Rank 4, every dimension at least 1, at most kMaxCacheElements in all.
void requireCacheShape(std::string_view key, const std::vector<std::int64_t>& shape);

template <typename Config>
void requireGeometry(const Config& config) {
    requireWithin("sample_rate", config.sampleRate, 1, kMaxWidth);
    requireWithin("mel_features", config.melFeatures, 1, kMaxMelBins);
    requireWithin("chunk_mel_frames", config.chunkMelFrames, 1, kMaxFrames);
    requireWithin("chunk_ms", config.chunkMs, 1, kMaxFrames * 10);
    requireWithin("pre_encode_cache", config.preEncodeCache, 0, kMaxFrames);
    requireWithin("total_mel_frames", config.totalMelFrames, config.preEncodeCache,
                  2 * kMaxFrames);
    requireWithin("vocab_size", config.vocabSize, 1, kMaxWidth);
    requireInt32("blank_idx", config.blankIdx);
    requireWithin("encoder_dim", config.encoderDim, 1, kMaxWidth);
    requireWithin("decoder_hidden", config.decoderHidden, 1, kMaxWidth);
    requireWithin("decoder_layers", config.decoderLayers, 1, kMaxLayers);
    requireCacheShape("cache_channel_shape", config.cacheChannelShape);
    requireCacheShape("cache_time_shape", config.cacheTimeShape);
}

}  // namespace velomir::nemotronchecks

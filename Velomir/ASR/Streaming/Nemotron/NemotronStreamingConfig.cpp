/*
 * Reads the English model's metadata, passes it to the geometry check shared with the multilingual
 * configuration and describes it for a log line. load doesn't check ranges, so validate is a
 * separate call to make afterwards.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronConfigChecks.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMetadata.hpp"

namespace velomir {

NemotronStreamingConfig NemotronStreamingConfig::load(const std::filesystem::path& file) {
    const NemotronMetadata metadata(file, "Invalid metadata.json format");
    NemotronStreamingConfig config;
    // The fallbacks are literals because config starts from the member defaults of another model:
    // passing config.chunkMelFrames here would turn an absent key into 224 instead of 112.
    config.sampleRate = metadata.integer("sample_rate", 16000);
    config.melFeatures = metadata.integer("mel_features", 128);
    config.chunkMelFrames = metadata.integer("chunk_mel_frames", 112);
    // Fixed, not derived from the frames read: a file with just chunk_mel_frames 56 still gets
    // 1120 ms and 121 total frames.
    config.chunkMs = metadata.integer("chunk_ms", 1120);
    config.preEncodeCache = metadata.integer("pre_encode_cache", 9);
    config.totalMelFrames = metadata.integer("total_mel_frames", 121);
    config.vocabSize = metadata.integer("vocab_size", 1024);
    config.blankIdx = metadata.integer("blank_idx", 1024);
    config.encoderDim = metadata.integer("encoder_dim", 1024);
    config.decoderHidden = metadata.integer("decoder_hidden", 640);
    config.decoderLayers = metadata.integer("decoder_layers", 2);
    // Shapes read as missing are the built-in ones.
    if (auto shape = metadata.integers("cache_channel_shape")) config.cacheChannelShape = std::move(*shape);
    if (auto shape = metadata.integers("cache_time_shape")) config.cacheTimeShape = std::move(*shape);
    return config;
}

void NemotronStreamingConfig::validate() const { nemotronchecks::requireGeometry(*this); }

std::string NemotronStreamingConfig::describe() const {
    return std::to_string(chunkMs) + "ms chunks, " + std::to_string(chunkMelFrames) + " mel frames";
}

}  // namespace velomir

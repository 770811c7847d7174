#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronConfigChecks.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMetadata.hpp"

namespace velomir {

NemotronStreamingConfig NemotronStreamingConfig::load(const std::filesystem::path& file) {
    const NemotronMetadata metadata(file, "Invalid metadata.json format");
    const std::vector<std::int64_t> channelShape{1, 24, 70, 1024}, timeShape{1, 24, 1024, 8};
    NemotronStreamingConfig config;
    config.sampleRate = metadata.integer("sample_rate", 16000);
    config.melFeatures = metadata.integer("mel_features", 128);
    config.chunkMelFrames = metadata.integer("chunk_mel_frames", 112);
    config.chunkMs = metadata.integer("chunk_ms", 1120);
    config.preEncodeCache = metadata.integer("pre_encode_cache", 9);
    config.totalMelFrames = metadata.integer("total_mel_frames", 121);
    config.vocabSize = metadata.integer("vocab_size", 1024);
    config.blankIdx = metadata.integer("blank_idx", 1024);
    config.encoderDim = metadata.integer("encoder_dim", 1024);
    config.decoderHidden = metadata.integer("decoder_hidden", 640);
    config.decoderLayers = metadata.integer("decoder_layers", 2);
    config.cacheChannelShape = metadata.integers("cache_channel_shape").value_or(channelShape);
    config.cacheTimeShape = metadata.integers("cache_time_shape").value_or(timeShape);
    return config;
}

void NemotronStreamingConfig::validate() const { nemotronchecks::requireGeometry(*this); }

}  // namespace velomir

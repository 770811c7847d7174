#pragma once
// The model configuration of a Supertonic-3 repository, its tts.json:
//   {"ae": {"sample_rate": 44100, "base_chunk_size": 512},
//    "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}}
// Every one of the four keys is required (an integer); other keys are ignored.
#include <string>
#include <string_view>

namespace velomir {

struct Supertonic3Config {
    struct AEConfig {
        int sampleRate = 44100;
        int baseChunkSize = 512;
        bool operator==(const AEConfig&) const = default;
    };
    struct TTLConfig {
        int chunkCompressFactor = 6;
        int latentDim = 24;
        bool operator==(const TTLConfig&) const = default;
    };
    AEConfig ae;
    TTLConfig ttl;

    // 44100, 512, 6, 24.
    static Supertonic3Config defaultConfig() { return {}; }

    // Throws std::runtime_error describing what is wrong when the text is not such an object.
    static Supertonic3Config decode(std::string_view json);
    std::string encode() const;

    // Supertonic3Error::configLoadFailed naming the first key whose value is below 1, and the
    // value: the latent sizes are products and quotients of all four.
    void validate() const;
    // "ae.sample_rate=44100, ae.base_chunk_size=512, ttl.chunk_compress_factor=6, ttl.latent_dim=24".
    std::string describe() const;

    bool operator==(const Supertonic3Config&) const = default;
};

}  // namespace velomir

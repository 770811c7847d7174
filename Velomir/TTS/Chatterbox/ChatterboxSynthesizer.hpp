#pragma once
// One multilingual request from text to 24 kHz samples: the text cleaned and tokenized, one
// prefill over the voice's conditioning, the text and two start-of-speech positions (a fixed
// 256-position window), the prefill's key/value cache handed into a fresh decode state, speech
// tokens drawn one at a time with classifier-free guidance, the attention watchdog and the
// seeded sampler, then the flow and vocoder stage. Keeps nothing between requests. Blocks.
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxModels.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velomir {

struct ChatterboxSynthesizer {
    struct Result {
        std::vector<float> samples;
        int speechTokenCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        int sampledTokenCount = 0;  // the stop token included
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };

    ChatterboxModels models;
    // The decode state's cache buffers: 30 layers of 2,097,152 half floats each ("kv_k_<l>",
    // "kv_v_<l>"), filled from the prefill's "kv_k" and "kv_v" layer after layer.
    LayerCacheLayout cacheLayout{"kv_k_", "kv_v_", ChatterboxConstants::layerCount,
                                 ChatterboxConstants::valuesPerLayerCache};

    // Throws ChatterboxError (unsupportedLanguage, textTooLong, generationTooLong,
    // processingFailed) and Core ML's errors unchanged.
    Result synthesize(const std::string& text, const std::string& language, std::uint64_t seed, float cfgWeight,
                      const ChatterboxSamplingSettings& sampling) const;
};

}  // namespace velomir

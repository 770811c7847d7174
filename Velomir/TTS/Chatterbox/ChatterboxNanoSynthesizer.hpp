#pragma once
// One Chatterbox Nano request from text to 24 kHz samples: the text cleaned and BPE-encoded,
// one prefill over the voice's conditioning, the text rows and the start-of-speech row (a fixed
// 512-position window), the prefill's key/value cache handed into a fresh decode state (12
// layers of 1536 × 768 half floats), speech tokens drawn one at a time with the Nano sampler
// until the stop token, the 1000-draw limit or the cache's end, three silence tokens appended,
// then the flow and vocoder stage at the model set's capacity. A generation that outgrows the
// capacity's flow bucket fails as soon as it does. Keeps nothing between requests. Blocks.
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoModels.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSampler.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

struct ChatterboxNanoSynthesizer {
    struct Result {
        std::vector<float> samples;
        int speechTokenCount = 0;  // the three silence tokens included
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        int sampledTokenCount = 0;  // the stop token included
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };

    ChatterboxNanoModels models;
    LayerCacheLayout cacheLayout{
        "kv_k_", "kv_v_", ChatterboxNanoConstants::layerCount,
        std::size_t{ChatterboxNanoConstants::cachePositions} * ChatterboxNanoConstants::hiddenSize};

    // Throws ChatterboxError (textTooLong, generationTooLong, processingFailed) and Core ML's
    // errors unchanged.
    Result synthesize(const std::string& text, std::uint64_t seed,
                      const ChatterboxNanoSamplingSettings& sampling) const;

    // The prefill's [1, 512, 768] input: the conditioning rows, the text tokens' rows, the
    // start-of-speech row, zeros after.
    std::shared_ptr<coreml::MLMultiArray> makePrefillEmbeddings(const std::vector<int>& textIds) const;
};

}  // namespace velomir

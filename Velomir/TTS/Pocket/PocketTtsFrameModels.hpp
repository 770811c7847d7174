#pragma once
// The per-frame model calls of the plain placements: one flow-LM step over the key/value cache,
// and one Mimi decoder call that turns a latent into 1920 samples while carrying the decoder's
// streaming state by exchanging its state inputs for its state outputs.
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"

#include <filesystem>
#include <optional>

namespace velomir::PocketTtsSynthesizer {

struct FlowLMStepResult {
    ArrayRef transformerOut;  // the model's own output array, not copied
    float eosLogit = 0;       // raw; the generator applies the threshold
};

// Feeds "sequence", "bos_emb" (joint cache layout only) and the cache, then refreshes the state.
// Throws processingFailed for a full cache, keys without the flow outputs, or missing outputs.
// Blocks.
FlowLMStepResult runFlowLMStep(const ArrayRef& sequence, const ArrayRef& bosEmb, KVCacheState& state,
                               const coreml::MLModel& model, const PocketTtsLayerKeys& keys);

// A new [1, count] float32 array of the source's first `count` values.
ArrayRef rowArray(const coreml::MLMultiArray& source, std::size_t count);
// The first `count` values as floats (half floats widened), zeros past the array's end.
std::vector<float> readFloats(const coreml::MLMultiArray& array, std::size_t count);

struct MimiState {
    std::map<std::string, ArrayRef> tensors;  // by the decoder's state input name
};

// Every state tensor zeroed, or filled from constants_bin/mimi_init_state/<name>.bin (raw
// little-endian floats, row-major) when that file holds exactly the tensor's size; a file of
// another size is left out with a warning naming it.
std::map<std::string, ArrayRef> initialMimiState(const std::filesystem::path& languageRoot,
                                                 const std::map<std::string, std::vector<std::int64_t>>& stateShapes);

// The frame's 1920 samples; the state's tensors are replaced by the decoder's state outputs.
// Blocks.
std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state, const coreml::MLModel& model,
                                  const PocketTtsMimiKeys& keys);

// A whole synthesis.
struct SynthesisResult {
    std::vector<std::uint8_t> audio;  // the WAV file: 16-bit PCM, mono, 24 kHz
    std::vector<float> samples;
    int frameCount = 0;
    std::optional<int> eosStep;
};

}  // namespace velomir::PocketTtsSynthesizer

#pragma once
// The flow LM's key/value cache as the caller carries it between calls of the conditioning and
// step models: one cache array (joint keys and values, or keys with a separate value array) and
// one position counter per layer, 512 positions each. A state owns its arrays: model calls take
// each cache array as the backing of its own output, so a model may update it in place and hands
// it back as the same storage (copyKVCache makes a state of arrays of its own).
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLModel;
struct MLPredictionOptions;
}  // namespace coreml

namespace velomir::PocketTtsSynthesizer {

using ArrayRef = std::shared_ptr<coreml::MLMultiArray>;
using FeatureInputs = std::map<std::string, coreml::MLFeatureValue>;

struct KVCacheState {
    std::vector<ArrayRef> caches;                 // [2, 1, 512, 16, 64] joint, or [1, 512, 16, 64] keys
    std::optional<std::vector<ArrayRef>> vCaches;  // split layout only
    std::vector<ArrayRef> positions;              // [1] float32 each
};

// Throws processingFailed "PocketTTS KV cache capacity exceeded: ..." unless `requested` more
// positions fit after `position`.
void checkKVCapacity(std::int64_t position, std::int64_t requested);

// The layers' shared position. Throws processingFailed without counters, for a counter that is
// no finite number in the integer range, and when the layers disagree.
std::int64_t currentPosition(const std::vector<ArrayRef>& positions);

KVCacheState emptyKVCache(int layerCount, bool splitKV);
// Throws processingFailed unless the snapshot has `layerCount` layers of seqLen × 2048 floats and
// seqLen fits the 512 positions ("exceeds <capacityLabel> 512").
void checkVoiceSnapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, std::int64_t seqLen,
                        int layerCount, const std::string& capacityLabel);
// A voice's stored keys and values at the start of fresh caches, counters at the layers' offsets.
KVCacheState kvCacheFromVoiceSnapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers,
                                      std::int64_t seqLen, int layerCount, bool splitKV);
// New arrays of equal contents.
KVCacheState copyKVCache(const KVCacheState& state);

// [1, 1, count] holding values[offset ..< offset + count] (zeros past the end of `values`).
ArrayRef embeddingArray(std::span<const float> values, std::size_t offset, std::size_t count);
ArrayRef zeroArray(const coreml::MLShape& shape);

// "cache<i>" (or "k_cache<i>" and "v_cache<i>") and "position<i>" for i < layerCount.
void addCacheInputs(FeatureInputs& inputs, const KVCacheState& state, int layerCount);
// Each cache array of the state as the output backing of the new cache of its layer.
coreml::MLPredictionOptions cacheBackings(const KVCacheState& state, const PocketTtsLayerKeys& keys);
// Takes the outputs named by `keys` into the state, layer by layer; a missing output throws
// processingFailed "Missing <modelName> ... output: <name>".
void updateCache(KVCacheState& state, const coreml::MLFeatureProvider& outputs, const PocketTtsLayerKeys& keys,
                 const std::string& modelName);

// Writes `count` rows of 1024 floats through the batched model, 256 rows a call. Blocks.
void runCondPrefill(std::span<const float> conditioning, std::int64_t count, KVCacheState& state,
                    const coreml::MLModel& model, const PocketTtsLayerKeys& keys);
// Writes one row of 1024 floats through the single-position model. Blocks.
void runCondStep(std::span<const float> row, KVCacheState& state, const coreml::MLModel& model,
                 const PocketTtsLayerKeys& keys);

// Writes a chunk's text rows after what the state holds: all at once through the batched model
// (the single-position one when `condPrefillModel` is null) when `useCondPrefill` and its keys
// are there, else row by row through the single-position model. Blocks.
void conditionText(KVCacheState& state, const std::vector<std::vector<float>>& textEmbeddings,
                   const coreml::MLModel& condModel, const PocketTtsLayerKeys& condKeys,
                   const coreml::MLModel* condPrefillModel, const std::optional<PocketTtsLayerKeys>& condPrefillKeys,
                   bool useCondPrefill);

// The state after the voice (its stored cache, or bos_before_voice and the prompt frames) and
// the chunk's text rows. `condPrefillModel` may be null. Blocks.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const coreml::MLModel& condModel,
                            const PocketTtsLayerKeys& condKeys, const coreml::MLModel* condPrefillModel,
                            const std::optional<PocketTtsLayerKeys>& condPrefillKeys, bool useCondPrefill);

}  // namespace velomir::PocketTtsSynthesizer

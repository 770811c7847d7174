/*
 * Keeps the flow-LM's per-layer key/value cache and fills it with the voice and the text before
 * generation starts. prefillKVCache starts from a voice snapshot or an empty cache, adds the voice
 * prompt if there is one, and then lets conditionText add the text. Each model call follows the
 * same path: check the capacity, add the cache as inputs, predict with the state's arrays as
 * backings, and take over the outputs in updateCache. A state is either joint or split, and its
 * arrays, input names and layer keys must agree on which. The position counters of all layers must
 * stay equal, as currentPosition enforces.
 */
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velomir::PocketTtsSynthesizer {

namespace {

using coreml::MLMultiArrayDataType;
constexpr std::int64_t capacity = PocketTtsConstants::kvCacheCapacity;
constexpr std::int64_t modelRowWidth = PocketTtsConstants::modelDim;
constexpr std::int64_t prefillWindow = PocketTtsConstants::maxPrefillTokens;
// The joint array stores all 512 key rows before the first value row, so the values start at float
// 512 * 1024 = 524288, however few rows are in use.
constexpr std::size_t valuesOffset = capacity * modelRowWidth;  // start of the values in a joint array

// The leading 2 separates keys from values, and 16 * 64 makes up one row of 1024 floats. The split
// shape is one of those two halves.
const coreml::MLShape jointShape{2, 1, capacity, 16, 64};
const coreml::MLShape splitShape{1, capacity, 16, 64};

// Counters are one-element float arrays, because the models take and return positions as tensors.
ArrayRef counter(double value) {
    auto array = zeroArray({1});
    array->data<float>()[0] = static_cast<float>(value);
    return array;
}

// An empty counter is turned into NaN so that it fails the same check as a damaged one. A fraction
// is cut off by the cast, so 7.9 reads as 7.
std::int64_t counterValue(const coreml::MLMultiArray& counter) {
    const double value = counter.count() ? counter.value(0) : std::nan("");
    // Counters come from models and voice files; anything else is refused before it is cast.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0)
        throw PocketTTSError::processingFailed("PocketTTS KV cache position " + numberDescription(value) +
                                               " is not a valid position");
    return static_cast<std::int64_t>(value);
}

// Turns an absent output into an error that names the model and the output, so callers never store
// a null array in the state.
ArrayRef requiredOutput(const coreml::MLFeatureProvider& outputs, const std::string& modelName, const char* kind,
                        const std::string& name) {
    auto array = multiArrayOutput(outputs, name);
    if (!array) throw PocketTTSError::processingFailed("Missing " + modelName + " " + kind + " output: " + name);
    return array;
}

ArrayRef copyArray(const coreml::MLMultiArray& source) { return coreml::MLMultiArray::makeCopy(source); }

std::vector<ArrayRef> copyArrays(const std::vector<ArrayRef>& arrays) {
    std::vector<ArrayRef> copies;
    copies.reserve(arrays.size());
    for (const auto& array : arrays) copies.push_back(copyArray(*array));
    return copies;
}

std::string text(std::int64_t value) { return std::to_string(value); }

// The presence of value-cache names is what marks the split layout; there is no separate flag in
// the keys.
bool isSplit(const PocketTtsLayerKeys& keys) { return keys.vCacheKeys.has_value(); }
int layersOf(const PocketTtsLayerKeys& keys) { return static_cast<int>(keys.cacheKeys.size()); }

std::shared_ptr<coreml::MLFeatureProvider> predict(const coreml::MLModel& model, const FeatureInputs& inputs,
                                                   const KVCacheState& state, const PocketTtsLayerKeys& keys) {
    return model.asyncPrediction(coreml::MLDictionaryFeatureProvider(inputs), cacheBackings(state, keys));
}

}  // namespace

void checkKVCapacity(std::int64_t position, std::int64_t requested) {
    // Subtracting from the capacity avoids the overflow that position + requested could cause. At
    // position 510 there is room for 2 more, so a request for 3 throws; at 512 only a request for
    // 0 passes.
    if (position >= 0 && position <= capacity && requested >= 0 && capacity - position >= requested) return;
    throw PocketTTSError::processingFailed("PocketTTS KV cache capacity exceeded: position " + text(position) +
                                           ", requested " + text(requested) + " additional position(s), capacity " +
                                           text(capacity));
}

// Returns the one position shared by all layers, and throws when they disagree, because a single
// row index would then be wrong for some of them.
std::int64_t currentPosition(const std::vector<ArrayRef>& positions) {
    if (positions.empty()) throw PocketTTSError::processingFailed("PocketTTS KV cache state has no position counters");
    const std::int64_t first = counterValue(*positions.front());
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (counterValue(*positions[i]) != first)
            throw PocketTTSError::processingFailed("PocketTTS KV cache layer positions are inconsistent");
    return first;
}

ArrayRef zeroArray(const coreml::MLShape& shape) { return coreml::MLMultiArray::make(shape, MLMultiArrayDataType::float32); }

// Copies what lies between the offset and the end of the values and leaves the rest zero. With
// 1500 values, offset 1024 and count 1024, 476 floats are copied and 548 stay zero.
ArrayRef embeddingArray(std::span<const float> values, std::size_t offset, std::size_t count) {
    auto array = zeroArray({1, 1, static_cast<std::int64_t>(count)});
    // An offset at or past the end gives all zeros; the test also keeps the subtraction below from
    // wrapping around.
    if (offset < values.size())
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(offset), std::min(count, values.size() - offset),
                    array->data<float>());
    return array;
}

KVCacheState emptyKVCache(int layerCount, bool splitKV) {
    KVCacheState state;
    // An engaged vCaches marks the state as split, so it is set even when there are no layers.
    if (splitKV) state.vCaches.emplace();
    for (int layer = 0; layer < layerCount; ++layer) {
        state.caches.push_back(zeroArray(splitKV ? splitShape : jointShape));
        if (splitKV) state.vCaches->push_back(zeroArray(splitShape));
        // Each layer needs a counter array of its own, since updateCache replaces them one by one.
        state.positions.push_back(counter(0));
    }
    return state;
}

// Rejects a snapshot before its floats are copied, as kvCacheFromVoiceSnapshot copies by length
// without further checks.
void checkVoiceSnapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, std::int64_t seqLen,
                        int layerCount, const std::string& capacityLabel) {
    if (static_cast<int>(layers.size()) != layerCount)
        throw PocketTTSError::processingFailed("voice snapshot layer count " + text(static_cast<std::int64_t>(layers.size())) +
                                               " != model layer count " + text(layerCount));
    if (seqLen > capacity)
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + text(seqLen) + " exceeds " + capacityLabel + " " +
                                               text(capacity));
    // A negative length is as damaged as one of the wrong size.
    const std::int64_t expected = seqLen * 2 * modelRowWidth;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (seqLen < 0 || static_cast<std::int64_t>(layers[i].cache.size()) != expected)
            throw PocketTTSError::processingFailed("voice snapshot layer " + text(static_cast<std::int64_t>(i)) + " has " +
                                                   text(static_cast<std::int64_t>(layers[i].cache.size())) +
                                                   " floats, expected " + text(expected));
}

// Spreads a tightly packed snapshot over full-size cache arrays; the rows after seqLen stay zero.
KVCacheState kvCacheFromVoiceSnapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers,
                                      std::int64_t seqLen, int layerCount, bool splitKV) {
    checkVoiceSnapshot(layers, seqLen, layerCount, "model capacity");
    KVCacheState state = emptyKVCache(layerCount, splitKV);
    // The number of floats in the keys part, which is also where the values part begins in the
    // snapshot.
    const std::size_t half = static_cast<std::size_t>(seqLen * modelRowWidth);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const float* source = layers[i].cache.data();
        float* keys = state.caches[i]->data<float>();
        // In the snapshot the values follow the used keys directly, but in a joint cache they
        // follow the whole keys half. For a length of 4 they move from float 4096 to float 524288.
        float* values = splitKV ? (*state.vCaches)[i]->data<float>() : keys + valuesOffset;
        std::copy_n(source, half, keys);
        std::copy_n(source + half, half, values);
        // The position comes from the layer's own offset and not from seqLen; layers with
        // different offsets are refused later by currentPosition.
        state.positions[i]->data<float>()[0] = static_cast<float>(layers[i].offset);
    }
    return state;
}

// Copies the arrays themselves. Copying only the struct would share them, and a model run on one
// state could then write into the other through its output backings.
KVCacheState copyKVCache(const KVCacheState& state) {
    KVCacheState copy;
    copy.caches = copyArrays(state.caches);
    if (state.vCaches) copy.vCaches = copyArrays(*state.vCaches);
    copy.positions = copyArrays(state.positions);
    return copy;
}

// The state decides which input names are used, so its layout must be the one the model was built
// for.
void addCacheInputs(FeatureInputs& inputs, const KVCacheState& state, int layerCount) {
    const auto needed = static_cast<std::size_t>(std::max(layerCount, 0));
    // All sizes are checked before the first input is added, so a throw leaves the inputs as they
    // were.
    if (state.caches.size() < needed || state.positions.size() < needed || (state.vCaches && state.vCaches->size() < needed))
        throw PocketTTSError::processingFailed("PocketTTS KV cache state holds fewer layers than the model's " +
                                               text(layerCount));
    for (std::size_t i = 0; i < needed; ++i) {
        const std::string layer = std::to_string(i);
        if (state.vCaches) {
            inputs["k_cache" + layer] = coreml::MLFeatureValue(state.caches[i]);
            inputs["v_cache" + layer] = coreml::MLFeatureValue((*state.vCaches)[i]);
        } else {
            inputs["cache" + layer] = coreml::MLFeatureValue(state.caches[i]);
        }
        inputs["position" + layer] = coreml::MLFeatureValue(state.positions[i]);
    }
}

// Maps each cache output name to the array that already holds that layer, so old and new cache can
// share memory. Layers without a matching array are skipped here, and updateCache reports them.
// The counters get no backing and come back in arrays of the model's choosing.
coreml::MLPredictionOptions cacheBackings(const KVCacheState& state, const PocketTtsLayerKeys& keys) {
    coreml::MLPredictionOptions options;
    for (std::size_t j = 0; j < keys.cacheKeys.size() && j < state.caches.size(); ++j) {
        options.outputBackings[keys.cacheKeys[j]] = state.caches[j];
        if (keys.vCacheKeys && state.vCaches && j < keys.vCacheKeys->size() && j < state.vCaches->size())
            options.outputBackings[(*keys.vCacheKeys)[j]] = (*state.vCaches)[j];
    }
    return options;
}

// Takes whatever arrays the outputs hold, so it works whether or not the model wrote into the
// backings.
void updateCache(KVCacheState& state, const coreml::MLFeatureProvider& outputs, const PocketTtsLayerKeys& keys,
                 const std::string& modelName) {
    for (std::size_t j = 0; j < keys.cacheKeys.size(); ++j) {
        auto cache = requiredOutput(outputs, modelName, "cache", keys.cacheKeys[j]);
        if (j >= keys.positionKeys.size())
            throw PocketTTSError::processingFailed("Missing " + modelName + " position output for layer " +
                                                   text(static_cast<std::int64_t>(j)));
        // Cache and position are both fetched before either is stored, so a layer never gets a new
        // cache with an old counter.
        auto position = requiredOutput(outputs, modelName, "position", keys.positionKeys[j]);
        if (j >= state.caches.size() || j >= state.positions.size())
            throw PocketTTSError::processingFailed("PocketTTS KV cache state holds fewer layers than " + modelName +
                                                   " returns");
        state.caches[j] = std::move(cache);
        state.positions[j] = std::move(position);
        if (keys.vCacheKeys) {
            const auto& names = *keys.vCacheKeys;
            if (j >= names.size())
                throw PocketTTSError::processingFailed("Missing " + modelName + " v-cache output for layer " +
                                                       text(static_cast<std::int64_t>(j)));
            auto values = requiredOutput(outputs, modelName, "v-cache", names[j]);
            if (state.vCaches && j < state.vCaches->size()) (*state.vCaches)[j] = std::move(values);
        }
    }
}

// Adds count rows in windows of fixed size, as the model's input shape does not vary. A count of
// one full window plus 3 rows takes two calls, the second with valid_len 3.
void runCondPrefill(std::span<const float> conditioning, std::int64_t count, KVCacheState& state,
                    const coreml::MLModel& model, const PocketTtsLayerKeys& keys) {
    if (count < 1) return;
    // The whole count is checked once, before the first window, so a prompt that is too long
    // throws with the cache unchanged.
    checkKVCapacity(currentPosition(state.positions), count);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t rows = std::min(count - done, prefillWindow);
        // A new zeroed window for each call, so a shorter last window does not carry rows over
        // from the one before.
        auto window = zeroArray({1, prefillWindow, modelRowWidth});
        const auto start = static_cast<std::size_t>(done * modelRowWidth);
        // Conditioning with fewer floats than count rows is allowed; the missing part is fed as
        // zeros.
        if (start < conditioning.size())
            std::copy_n(conditioning.begin() + static_cast<std::ptrdiff_t>(start),
                        std::min(static_cast<std::size_t>(rows * modelRowWidth), conditioning.size() - start),
                        window->data<float>());
        FeatureInputs inputs{{"conditioning", coreml::MLFeatureValue(window)},
                             {"valid_len", coreml::MLFeatureValue(counter(static_cast<double>(rows)))}};
        addCacheInputs(inputs, state, layersOf(keys));
        // The next window reads the state, so the outputs must be taken over before the loop goes
        // on.
        updateCache(state, *predict(model, inputs, state, keys), keys, "cond_prefill");
        done += rows;
    }
}

// Adds a single row. Only the first 1024 values of the span are read, so callers may pass a longer
// one, and an empty span gives a row of zeros.
void runCondStep(std::span<const float> row, KVCacheState& state, const coreml::MLModel& model,
                 const PocketTtsLayerKeys& keys) {
    checkKVCapacity(currentPosition(state.positions), 1);
    FeatureInputs inputs{{"conditioning", coreml::MLFeatureValue(embeddingArray(row, 0, modelRowWidth))}};
    addCacheInputs(inputs, state, layersOf(keys));
    updateCache(state, *predict(model, inputs, state, keys), keys, "cond_step");
}

// Adds the text rows after whatever the cache already holds, in one batch or row by row.
void conditionText(KVCacheState& state, const std::vector<std::vector<float>>& textEmbeddings,
                   const coreml::MLModel& condModel, const PocketTtsLayerKeys& condKeys,
                   const coreml::MLModel* condPrefillModel, const std::optional<PocketTtsLayerKeys>& condPrefillKeys,
                   bool useCondPrefill) {
    if (textEmbeddings.empty()) return;
    if (useCondPrefill && condPrefillKeys) {
        std::vector<float> rows;
        rows.reserve(textEmbeddings.size() * modelRowWidth);
        // The rows are joined without separators, so each must be exactly 1024 wide; another width
        // would shift all rows after it.
        for (const auto& embedding : textEmbeddings) rows.insert(rows.end(), embedding.begin(), embedding.end());
        runCondPrefill(rows, static_cast<std::int64_t>(textEmbeddings.size()), state,
                       condPrefillModel ? *condPrefillModel : condModel, *condPrefillKeys);
    } else {
        for (const auto& embedding : textEmbeddings) runCondStep(embedding, state, condModel, condKeys);
    }
}

// Builds the complete starting cache for a synthesis: voice first, then text. The row order is the
// same in the batched and the stepwise path.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const coreml::MLModel& condModel,
                            const PocketTtsLayerKeys& condKeys, const coreml::MLModel* condPrefillModel,
                            const std::optional<PocketTtsLayerKeys>& condPrefillKeys, bool useCondPrefill) {
    // The conditioning model's keys set the layer count and the layout, even when the prefill
    // model does the filling.
    const int layers = layersOf(condKeys);
    // The voice prompt is batched only when the flag, the keys and the model are all there;
    // otherwise it goes in row by row.
    const bool batched = useCondPrefill && condPrefillKeys && condPrefillModel;
    KVCacheState state;
    if (voice.cacheSnapshot) {
        // A snapshot already holds the computed voice rows, so neither the audio prompt nor
        // bosBeforeVoice is used.
        state = kvCacheFromVoiceSnapshot(voice.cacheSnapshot->layers, voice.cacheSnapshot->cacheSeqLen, layers,
                                         isSplit(condKeys));
    } else {
        state = emptyKVCache(layers, isSplit(condKeys));
        // An empty prompt adds nothing, not even the BOS row, and so needs no constant.
        if (voice.promptLength >= 1) {
            if (!bosBeforeVoice)
                throw PocketTTSError::processingFailed(
                    "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language "
                    "pack to get constants_bin/bos_before_voice.bin (added in the Velomir #592 fix).");
            if (static_cast<std::int64_t>(bosBeforeVoice->size()) != modelRowWidth)
                throw PocketTTSError::processingFailed("bos_before_voice has " +
                                                       text(static_cast<std::int64_t>(bosBeforeVoice->size())) +
                                                       " floats, expected " + text(modelRowWidth));
            // Limited to the floats that are there, so the insert below can't read past the end of
            // the prompt.
            const auto promptFloats = std::min(voice.audioPrompt.size(), static_cast<std::size_t>(voice.promptLength * modelRowWidth));
            if (batched) {
                std::vector<float> rows(*bosBeforeVoice);
                rows.insert(rows.end(), voice.audioPrompt.begin(),
                            voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(promptFloats));
                // The extra row is the BOS row in front: a prompt of 125 frames takes 126
                // positions.
                runCondPrefill(rows, voice.promptLength + 1, state, *condPrefillModel, *condPrefillKeys);
            } else {
                runCondStep(*bosBeforeVoice, state, condModel, condKeys);
                const std::span<const float> prompt(voice.audioPrompt);
                for (std::int64_t frame = 0; frame < voice.promptLength; ++frame) {
                    const auto start = static_cast<std::size_t>(frame * modelRowWidth);
                    // Passes the rest of the prompt, of which runCondStep reads one row. Frames
                    // past its end become zero rows, matching the zero filling of the batched
                    // path.
                    runCondStep(start < prompt.size() ? prompt.subspan(start) : std::span<const float>(), state,
                                condModel, condKeys);
                }
            }
        }
    }
    // The text must come last, because each call writes at the position the voice rows have
    // reached.
    conditionText(state, textEmbeddings, condModel, condKeys, condPrefillModel, condPrefillKeys, useCondPrefill);
    // A model without layers has no counters, and is logged as position 0.
    const std::int64_t position = state.positions.empty() ? 0 : counterValue(*state.positions.front());
    logger().info("KV cache prefilled to position " + text(position));
    return state;
}

}  // namespace velomir::PocketTtsSynthesizer

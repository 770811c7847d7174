/*
 * Gathers what a streaming session needs from the model store bound on the calling thread and
 * starts the session. The placement picks the route: the plain one loads the separate models and
 * prefills the voice into a cache right away, while the stateful one only packs models and voice
 * data for the session to condition later. Both work out the voice's position first, because the
 * token budget of a chunk depends on it. The store is read before the start, and the setup is then
 * moved into the session, whose own thread has no binding.
 */
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"

#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsModelStore.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextChunking.hpp"

#include <random>

namespace velomir::PocketTtsSynthesizer {

namespace {

// A request, not the final chunk size: `textTokenBudget` settles that from this number and the
// voice's position.
constexpr std::int64_t kSessionTokenRequest = 512;

// One binding per thread: a store bound here is not visible to a thread started from here.
thread_local PocketTtsModelStore* boundStore = nullptr;

// Returns a copy, so it can be given the temporary optional of a store call without leaving a
// dangling reference.
template <typename T>
T required(const std::optional<T>& value, const char* message) {
    if (!value) throw PocketTTSError::modelNotFound(message);
    return *value;
}

}  // namespace

// Bindings nest: with A bound, binding B and leaving its scope brings A back. This holds only if
// they end in reverse order on the thread that made them.
ModelStoreBinding::ModelStoreBinding(PocketTtsModelStore& store) : previous_(boundStore) { boundStore = &store; }
ModelStoreBinding::~ModelStoreBinding() { boundStore = previous_; }

PocketTtsModelStore* modelStoreContext() { return boundStore; }

PocketTtsModelStore& requiredModelStore() {
    if (!boundStore) throw PocketTTSError::processingFailed("PocketTtsSynthesizer requires a model store context.");
    return *boundStore;
}

std::uint64_t randomSeed() {
    std::random_device source;
    // Two draws of 32 bits fill the high and low halves. The cast must come before the shift, as
    // shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
}

// Reads the store in a fixed order, so with several things absent the first one in this sequence
// decides the error.
PlainPackModels plainPackModels(PocketTtsModelStore& store) {
    PlainPackModels pack;
    pack.constants = store.constants();
    pack.condModel = store.condStep();
    pack.stepModel = store.flowlmStep();
    pack.flowModel = store.flowDecoder();
    pack.mimiModel = store.mimiDecoder();
    pack.condLayerKeys = required(store.condLayerKeys(), "PocketTTS cond_step layer keys not discovered");
    // The prefill model is used only when the store has both the model and its keys. Lacking
    // either, the flag is false and the pointer falls back to the cond model.
    pack.condPrefillLayerKeys = store.hasCondPrefill() ? store.condPrefillLayerKeys() : std::nullopt;
    pack.useCondPrefill = pack.condPrefillLayerKeys.has_value();
    pack.condPrefillModel = pack.useCondPrefill ? store.condPrefill() : pack.condModel;
    pack.flowlmLayerKeys = required(store.flowlmLayerKeys(), "PocketTTS flowlm_step layer keys not discovered");
    pack.mimiKeys = required(store.mimiDecoderKeys(), "PocketTTS mimi_decoder keys not discovered");
    // Needs the state shapes from `mimiKeys`, so it follows the key lookup.
    pack.mimiState.tensors = initialMimiState(store.repositoryDirectory(), pack.mimiKeys.stateShapes);
    pack.bosEmb = bosEmbeddingArray(pack.constants.bosEmbedding);
    return pack;
}

std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData, std::optional<std::uint64_t> seed,
                                              float temperature, PocketTtsLanguage language) {
    auto& store = requiredModelStore();
    // Decided before `plainPackModels`, so a stateful store is not asked for the separate models.
    if (store.placement() == PocketTtsModelPlacement::aneState)
        return makeStateSession(voiceData, kSessionTokenRequest, seed, language, temperature);

    auto pack = plainPackModels(store);
    // Tests for presence, not value: a seed of 0 is used as given.
    const std::uint64_t sessionSeed = seed ? *seed : randomSeed();
    // The handles are copied out of `pack`; the last member, the voice's cache, starts empty and
    // is filled by the prefill below.
    PocketTtsSession::CachePath path{pack.condModel,
                                     pack.condPrefillModel,
                                     pack.useCondPrefill,
                                     pack.stepModel,
                                     pack.flowModel,
                                     pack.condLayerKeys,
                                     pack.condPrefillLayerKeys,
                                     pack.flowlmLayerKeys,
                                     {}};
    // The voice alone: the same prefill as a chunk's, without text.
    path.voiceKVSnapshot =
        prefillKVCache(voiceData, {}, pack.constants.bosBeforeVoice, *path.condModel, path.condLayerKeys,
                       path.condPrefillModel.get(), path.condPrefillLayerKeys, path.useCondPrefill);
    // The position reached by the prefill is the room the voice takes up, which the budget below
    // has to allow for.
    const auto position = currentPosition(path.voiceKVSnapshot.positions);
    logger().info("Session voice prefill at position " + std::to_string(position));
    PocketTtsSession::Setup setup;
    setup.maxTokensPerChunk = textTokenBudget(kSessionTokenRequest, position);
    setup.voiceCachePosition = position;
    // `path` is moved only after its last read; likewise `pack.constants` below, whose
    // `bosBeforeVoice` the prefill used.
    setup.cachePath = std::move(path);
    setup.mimiModel = std::move(pack.mimiModel);
    setup.mimiKeys = std::move(pack.mimiKeys);
    setup.constants = std::move(pack.constants);
    setup.bosEmb = std::move(pack.bosEmb);
    setup.mimiState = std::move(pack.mimiState);
    setup.rng = SeededRNG(sessionSeed);
    setup.temperature = temperature;
    setup.language = language;
    // Comes last, since the generation thread works from this setup as soon as it starts.
    return PocketTtsSession::start(std::move(setup));
}

std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData, std::int64_t maxTokensPerChunk,
                                                   std::optional<std::uint64_t> seed, PocketTtsLanguage language,
                                                   float temperature) {
    auto& store = requiredModelStore();
    // Tested before anything is loaded, so an unsupported platform gets this message rather than
    // one about absent models.
    if (!store.statefulModelsSupported())
        throw PocketTTSError::processingFailed(
            "PocketTTS `.aneState` placement requires a model runtime with stateful, multifunction Core ML models (MLState).");
    PocketTtsSession::Setup setup;
    setup.constants = store.constants();
    // Fails here, on the caller's thread, rather than at the first chunk on the generation thread.
    auto models = required(store.stateModels(), "PocketTTS state models not loaded");
    setup.mimiModel = store.mimiDecoder();
    setup.mimiKeys = required(store.mimiDecoderKeys(), "PocketTTS mimi_decoder keys not discovered");
    const auto languageRoot = store.repositoryDirectory();
    setup.mimiState.tensors = initialMimiState(languageRoot, setup.mimiKeys.stateShapes);
    setup.bosEmb = bosEmbeddingArray(setup.constants.bosEmbedding);
    setup.rng = SeededRNG(seed ? *seed : randomSeed());
    // Worked out from the voice data alone, as no engine exists yet to report a position.
    setup.voiceCachePosition = voiceCachePosition(voiceData);
    setup.maxTokensPerChunk = textTokenBudget(maxTokensPerChunk, setup.voiceCachePosition);
    setup.temperature = temperature;
    setup.language = language;
    // `voiceData` is copied into the setup, because the session reads it at its first chunk, when
    // the caller's object may be gone.
    setup.statePath = PocketTtsSession::StatePath{std::move(models), voiceData, store.statefulModelsSupported()};
    return PocketTtsSession::start(std::move(setup));
}

}  // namespace velomir::PocketTtsSynthesizer

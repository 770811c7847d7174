#pragma once
// Where the synthesis calls find their models: a model store bound on the calling thread for
// the length of a call (the manager binds its own around each one); and the factories of
// streaming sessions, which read the bound store once, condition the voice and start the
// session.
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace velomir {

class PocketTtsModelStore;
class PocketTtsSession;

namespace PocketTtsSynthesizer {

// Binds `store` on this thread until the binding goes (the previous binding comes back).
class ModelStoreBinding {
public:
    explicit ModelStoreBinding(PocketTtsModelStore& store);
    ~ModelStoreBinding();
    ModelStoreBinding(const ModelStoreBinding&) = delete;
    ModelStoreBinding& operator=(const ModelStoreBinding&) = delete;

private:
    PocketTtsModelStore* previous_;
};

// The store bound on this thread, or null.
PocketTtsModelStore* modelStoreContext();
// The bound store; throws processingFailed "PocketTtsSynthesizer requires a model store context."
PocketTtsModelStore& requiredModelStore();

// What the plain placements run on, read from a store in the order its "not loaded" errors are
// reported: constants, the four models, the cond_step keys, the prefill model (the cond_step
// one when the pack has no cond_prefill model or keys), the flow-LM and Mimi keys, the folder;
// then the Mimi decoder's initial state and the BOS array.
struct PlainPackModels {
    using ModelRef = std::shared_ptr<coreml::MLModel>;
    PocketTtsConstantsBundle constants;
    ModelRef condModel, condPrefillModel, stepModel, flowModel, mimiModel;
    bool useCondPrefill = false;
    PocketTtsLayerKeys condLayerKeys;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys;
    PocketTtsLayerKeys flowlmLayerKeys;
    PocketTtsMimiKeys mimiKeys;
    MimiState mimiState;
    ArrayRef bosEmb;
};
PlainPackModels plainPackModels(PocketTtsModelStore& store);

// 64 bits from the system's random source.
std::uint64_t randomSeed();

// A started session for the bound store's placement: on the plain placements the voice is
// conditioned once ("Session voice prefill at position <p>") and every chunk starts from a copy;
// on the stateful one it hands over to makeStateSession with 512 tokens asked. Chunks get
// textTokenBudget(512, the voice's position) tokens. Without a seed a random one is drawn.
// Throws the store's "not loaded" errors, the budget's and the prefill's. Blocks.
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData, std::optional<std::uint64_t> seed,
                                              float temperature, PocketTtsLanguage language);

// A started session of the stateful placement; its engine and the voice's snapshot are made at
// its first chunk. Chunks get textTokenBudget(maxTokensPerChunk, the voice's position) tokens.
std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData, std::int64_t maxTokensPerChunk,
                                                   std::optional<std::uint64_t> seed, PocketTtsLanguage language,
                                                   float temperature);

}  // namespace PocketTtsSynthesizer
}  // namespace velomir

/*
 * Turns an engine name into a loaded recognizer behind the OfflineRecognizer interface. A name is
 * looked up in a constant table, whose function calls the matching make...Engine and wraps the
 * engine it returns together with an adapter. The make...Engine functions are also open to callers
 * directly, so both ways in share the same checks and loading. Each of them validates its own
 * engine's settings before it loads models, so a bad setting fails before a download starts; the
 * settings of the other engines are not looked at.
 */
#include "Velomir/Engines/OfflineRecognizers.hpp"

#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereOfflineRecognizer.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerManager.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceManager.hpp"
#include "Velomir/ASR/Parakeet/ParakeetOfflineRecognizer.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"
#include "Velomir/Engines/NamedEngines.hpp"

#include <array>

namespace velomir {

namespace {

// An engine's adapter over the engine it owns.
template <typename Adapter, typename Engine>
class OwningOfflineRecognizer final : public OfflineRecognizer {
public:
    // The adapter is built from `*engine_`, the member, because the parameter `engine` has already
    // been moved from and is null by then.
    explicit OwningOfflineRecognizer(std::unique_ptr<Engine> engine) : engine_(std::move(engine)), adapter_(*engine_) {}
    std::string transcribe(const std::vector<float>& samples) override { return adapter_.transcribe(samples); }

private:
    // Must stay declared before `adapter_`: members are initialised in declaration order, whatever
    // the initialiser list says, and destroyed in reverse. Swapped, the adapter would be built
    // from a pointer not yet set.
    std::unique_ptr<Engine> engine_;
    Adapter adapter_;
};

// `Engine` is deduced from the argument and `Adapter` falls back to the general one, so most
// callers name neither.
template <typename Engine, typename Adapter = OfflineRecognizerAdapter<Engine>>
std::unique_ptr<OfflineRecognizer> owningRecognizer(std::unique_ptr<Engine> engine) {
    return std::make_unique<OwningOfflineRecognizer<Adapter, Engine>>(std::move(engine));
}

// Cohere's engine, owned, behind its adapter.
class OwningCohereRecognizer final : public OfflineRecognizer {
public:
    // Needs a class of its own because this adapter is built from three parts of the engine and
    // not from the engine as a whole. As above, `engine_` has to be declared first, since the
    // adapter's arguments are read through it.
    explicit OwningCohereRecognizer(std::unique_ptr<CohereEngine> engine)
        : engine_(std::move(engine)), adapter_(engine_->pipeline, engine_->models, engine_->decoding) {}
    std::string transcribe(const std::vector<float>& samples) override { return adapter_.transcribe(samples); }

private:
    std::unique_ptr<CohereEngine> engine_;
    CohereOfflineRecognizer adapter_;
};

// Parakeet has its own adapter. `Adapter` is the second template parameter, so `AsrManager` must
// be spelled out too, although it could be deduced.
std::unique_ptr<OfflineRecognizer> parakeet(const OfflineRecognizerConfig& config) {
    return owningRecognizer<AsrManager, ParakeetOfflineRecognizer>(makeParakeetEngine(config));
}
std::unique_ptr<OfflineRecognizer> unifiedOffline(const OfflineRecognizerConfig& config) {
    return owningRecognizer(makeUnifiedOfflineEngine(config));
}
std::unique_ptr<OfflineRecognizer> canary(const OfflineRecognizerConfig& config) {
    return owningRecognizer(makeCanaryEngine(config));
}
std::unique_ptr<OfflineRecognizer> cohere(const OfflineRecognizerConfig& config) {
    return std::make_unique<OwningCohereRecognizer>(makeCohereEngine(config));
}
std::unique_ptr<OfflineRecognizer> paraformer(const OfflineRecognizerConfig& config) {
    return owningRecognizer(makeParaformerEngine(config));
}
std::unique_ptr<OfflineRecognizer> senseVoice(const OfflineRecognizerConfig& config) {
    return owningRecognizer(makeSenseVoiceEngine(config));
}

// The order here is the order in which the names are listed. The count has to match the entries:
// more entries than 6 don't compile, while a larger count would leave a slot with no name and a
// null function.
constexpr NamedEngines<OfflineRecognizer, OfflineRecognizerConfig, 6> offlineRecognizers("offline recognizer", {{
    {"parakeet", parakeet},
    {"parakeet-unified-offline", unifiedOffline},
    {"canary", canary},
    {"cohere", cohere},
    {"paraformer", paraformer},
    {"sensevoice", senseVoice},
}});

}  // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const std::string_view> offlineRecognizerNames() { return offlineRecognizers.names(); }

std::unique_ptr<OfflineRecognizer> makeOfflineRecognizer(std::string_view name, const OfflineRecognizerConfig& config) {
    return offlineRecognizers.make(name, config);
}

// The version goes to both branches, so a local folder is read as the same model version that a
// download would fetch.
std::unique_ptr<AsrManager> makeParakeetEngine(const OfflineRecognizerConfig& config) {
    config.parakeet.validate();
    auto models = config.modelsDirectory ? AsrModels::load(*config.modelsDirectory, std::nullopt, config.parakeetVersion)
                                         : AsrModels::downloadAndLoad(std::nullopt, std::nullopt, config.parakeetVersion);
    return std::make_unique<AsrManager>(config.parakeet, std::move(models));
}

std::unique_ptr<UnifiedAsrManager> makeUnifiedOfflineEngine(const OfflineRecognizerConfig& config) {
    config.unified.validate();
    // The manager is made without models and gets them in a second step; if loading throws, the
    // unique_ptr frees the half-ready manager.
    auto manager = std::make_unique<UnifiedAsrManager>(std::nullopt, config.unified, config.unifiedPrecision);
    if (config.modelsDirectory)
        manager->loadModels(*config.modelsDirectory);
    else
        manager->loadModels();
    return manager;
}

std::unique_ptr<CanaryManager> makeCanaryEngine(const OfflineRecognizerConfig& config) {
    const auto& canary = config.canary;
    canary.validate();
    // Only the folder differs between the two cases; one load call then serves both. Download and
    // load get the same precision, so the files fetched are the ones looked for.
    const auto folder = config.modelsDirectory ? *config.modelsDirectory : CanaryModels::download(canary.precision);
    return std::make_unique<CanaryManager>(CanaryModels::load(folder, canary.precision), canary.prompt);
}

// Braces build the pipeline directly inside the new object. `make_unique` would have to pass it on
// as a temporary and so need a move. Braces also fix the order from left to right: the models are
// loaded before the pipeline is made. The paths come from `config.cohere`, so `modelsDirectory`
// plays no part.
std::unique_ptr<CohereEngine> makeCohereEngine(const OfflineRecognizerConfig& config) {
    const auto& cohere = config.cohere;
    cohere.validate();
    // The pipeline holds its lock: made in place.
    return std::unique_ptr<CohereEngine>(new CohereEngine{
        CoherePipeline::loadModels(cohere.encoder, cohere.decoder, cohere.vocabulary, cohere.variant,
                                   coreml::MLComputeUnits::cpuAndNeuralEngine),
        CoherePipeline(CohereMelFeatures(CohereMelFeatures::Config::standard())), cohere.decoding});
}

std::unique_ptr<ParaformerManager> makeParaformerEngine(const OfflineRecognizerConfig& config) {
    const auto precision = config.paraformer.precision;
    config.paraformer.validate();
    auto models = config.modelsDirectory ? ParaformerModels::load(*config.modelsDirectory, precision)
                                         : ParaformerModels::downloadAndLoad(precision);
    return std::make_unique<ParaformerManager>(std::move(models));
}

std::unique_ptr<SenseVoiceManager> makeSenseVoiceEngine(const OfflineRecognizerConfig& config) {
    const auto& senseVoice = config.senseVoice;
    senseVoice.validate();
    auto models = config.modelsDirectory ? SenseVoiceModels::load(*config.modelsDirectory, senseVoice.precision)
                                         : SenseVoiceModels::downloadAndLoad(senseVoice.precision);
    // Precision has done its work in choosing the model files; language and text normalisation are
    // settings of the manager and don't affect what is loaded.
    return std::make_unique<SenseVoiceManager>(std::move(models), senseVoice.language, senseVoice.textNorm);
}

}  // namespace velomir

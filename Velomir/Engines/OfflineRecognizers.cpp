#include "Velomir/Engines/OfflineRecognizers.hpp"

#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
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
    explicit OwningOfflineRecognizer(std::unique_ptr<Engine> engine) : engine_(std::move(engine)), adapter_(*engine_) {}
    std::string transcribe(const std::vector<float>& samples) override { return adapter_.transcribe(samples); }

private:
    std::unique_ptr<Engine> engine_;
    Adapter adapter_;
};

template <typename Engine, typename Adapter = OfflineRecognizerAdapter<Engine>>
std::unique_ptr<OfflineRecognizer> owningRecognizer(std::unique_ptr<Engine> engine) {
    return std::make_unique<OwningOfflineRecognizer<Adapter, Engine>>(std::move(engine));
}

// Cohere's pipeline and loaded models, both owned, behind its adapter.
class OwningCohereRecognizer final : public OfflineRecognizer {
public:
    OwningCohereRecognizer(CoherePipeline::LoadedModels models, CoherePipeline::Decoding decoding)
        : models_(std::move(models)),
          pipeline_(CohereMelFeatures(CohereMelFeatures::Config::standard())),
          adapter_(pipeline_, models_, decoding) {}
    std::string transcribe(const std::vector<float>& samples) override { return adapter_.transcribe(samples); }

private:
    CoherePipeline::LoadedModels models_;
    CoherePipeline pipeline_;
    CohereOfflineRecognizer adapter_;
};

std::unique_ptr<OfflineRecognizer> parakeet(const OfflineRecognizerConfig& config) {
    config.parakeet.validate();
    auto models = config.modelsDirectory ? AsrModels::load(*config.modelsDirectory, std::nullopt, config.parakeetVersion)
                                         : AsrModels::downloadAndLoad(std::nullopt, std::nullopt, config.parakeetVersion);
    return owningRecognizer<AsrManager, ParakeetOfflineRecognizer>(
        std::make_unique<AsrManager>(config.parakeet, std::move(models)));
}

std::unique_ptr<OfflineRecognizer> unifiedOffline(const OfflineRecognizerConfig& config) {
    config.unified.validate();
    auto manager = std::make_unique<UnifiedAsrManager>(std::nullopt, config.unified, UnifiedEncoderPrecision::int8);
    if (config.modelsDirectory)
        manager->loadModels(*config.modelsDirectory);
    else
        manager->loadModels();
    return owningRecognizer(std::move(manager));
}

std::unique_ptr<OfflineRecognizer> canary(const OfflineRecognizerConfig& config) {
    const std::vector<std::int32_t> prompt(CanaryConfig::defaultPrompt.begin(), CanaryConfig::defaultPrompt.end());
    const auto folder = config.modelsDirectory ? *config.modelsDirectory : CanaryModels::download(config.canaryPrecision);
    return owningRecognizer(std::make_unique<CanaryManager>(CanaryModels::load(folder, config.canaryPrecision), prompt));
}

std::unique_ptr<OfflineRecognizer> cohere(const OfflineRecognizerConfig& config) {
    const auto& cohere = config.cohere;
    return std::make_unique<OwningCohereRecognizer>(
        CoherePipeline::loadModels(cohere.encoder, cohere.decoder, cohere.vocabulary, cohere.variant,
                                   coreml::MLComputeUnits::cpuAndNeuralEngine),
        cohere.decoding);
}

std::unique_ptr<OfflineRecognizer> paraformer(const OfflineRecognizerConfig& config) {
    auto models = config.modelsDirectory ? ParaformerModels::load(*config.modelsDirectory, config.paraformerPrecision)
                                         : ParaformerModels::downloadAndLoad(config.paraformerPrecision);
    return owningRecognizer(std::make_unique<ParaformerManager>(std::move(models)));
}

std::unique_ptr<OfflineRecognizer> senseVoice(const OfflineRecognizerConfig& config) {
    auto models = config.modelsDirectory ? SenseVoiceModels::load(*config.modelsDirectory, config.senseVoicePrecision)
                                         : SenseVoiceModels::downloadAndLoad(config.senseVoicePrecision);
    return owningRecognizer(std::make_unique<SenseVoiceManager>(std::move(models)));
}

constexpr NamedEngines<OfflineRecognizer, OfflineRecognizerConfig, 6> offlineRecognizers("offline recognizer", {{
    {"parakeet", parakeet},
    {"parakeet-unified-offline", unifiedOffline},
    {"canary", canary},
    {"cohere", cohere},
    {"paraformer", paraformer},
    {"sensevoice", senseVoice},
}});

}  // namespace

std::span<const std::string_view> offlineRecognizerNames() { return offlineRecognizers.names(); }

std::unique_ptr<OfflineRecognizer> makeOfflineRecognizer(std::string_view name, const OfflineRecognizerConfig& config) {
    return offlineRecognizers.make(name, config);
}

}  // namespace velomir

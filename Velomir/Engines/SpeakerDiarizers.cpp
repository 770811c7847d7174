/*
 * Makes a ready diarizer from an engine name, behind the SpeakerDiarizer interface. The name picks
 * a function from a constant table; it calls the matching make...Engine and puts the engine, with
 * an adapter over it, into one owning object. Each make...Engine first validates the parts of the
 * config that its engine uses, then builds the engine and gives it its models, so what it returns
 * needs no further setup. An exception on the way passes to the caller, and the unique_ptrs free
 * what was already made.
 */
#include "Velomir/Engines/SpeakerDiarizers.hpp"

#include "Velomir/Diarization/EndToEnd/EndToEndSpeakerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3SpeakerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerModels.hpp"
#include "Velomir/Diarization/Offline/OfflineSpeakerDiarizer.hpp"
#include "Velomir/Diarization/Streaming/DiarizerModels.hpp"
#include "Velomir/Diarization/Streaming/StreamingSpeakerDiarizer.hpp"
#include "Velomir/Engines/NamedEngines.hpp"

#include <array>

namespace velomir {

namespace {

// An engine's adapter over the engine it owns.
template <typename Adapter, typename Engine>
class OwningDiarizer final : public SpeakerDiarizer {
public:
    explicit OwningDiarizer(std::unique_ptr<Engine> engine) : engine_(std::move(engine)), adapter_(*engine_) {}

    DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress) override {
        return adapter_.diarize(samples, progress);
    }

private:
    // Has to come before `adapter_`, which is built from the object this points to. The order also
    // means that the adapter is destroyed while the engine still exists.
    std::unique_ptr<Engine> engine_;
    Adapter adapter_;
};

// `Adapter` can't be deduced, so callers name it; `Engine` follows from the argument.
template <typename Adapter, typename Engine>
std::unique_ptr<SpeakerDiarizer> owningDiarizer(std::unique_ptr<Engine> engine) {
    return std::make_unique<OwningDiarizer<Adapter, Engine>>(std::move(engine));
}

std::unique_ptr<SpeakerDiarizer> offlinePipeline(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<OfflineSpeakerDiarizer>(makeOfflineDiarizerEngine(config));
}
std::unique_ptr<SpeakerDiarizer> streamingPipeline(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<StreamingSpeakerDiarizer>(makeStreamingDiarizerEngine(config));
}
std::unique_ptr<SpeakerDiarizer> sortformer(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<EndToEndSpeakerDiarizer>(makeSortformerEngine(config));
}
std::unique_ptr<SpeakerDiarizer> sortformerOffline(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<OfflineSortformerSpeakerDiarizer>(makeOfflineSortformerEngine(config));
}
// LS-EEND shares its adapter type with the streaming Sortformer, so a change to
// EndToEndSpeakerDiarizer affects both engines.
std::unique_ptr<SpeakerDiarizer> lseend(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<EndToEndSpeakerDiarizer>(makeLseendEngine(config));
}
std::unique_ptr<SpeakerDiarizer> nemotron3(const SpeakerDiarizerConfig& config) {
    return owningDiarizer<Nemotron3SpeakerDiarizer>(makeNemotron3Engine(config));
}

// The makers are plain function pointers, so the table is a compile-time constant and can be used
// during the start-up of other globals. Keep the count equal to the number of entries.
constexpr NamedEngines<SpeakerDiarizer, SpeakerDiarizerConfig, 6> diarizers("diarizer", {{
    {"offline", offlinePipeline},
    {"streaming", streamingPipeline},
    {"sortformer", sortformer},
    {"sortformer-offline", sortformerOffline},
    {"lseend", lseend},
    {"nemotron3", nemotron3},
}});

}  // namespace

std::span<const std::string_view> speakerDiarizerNames() { return diarizers.names(); }

std::unique_ptr<SpeakerDiarizer> makeSpeakerDiarizer(std::string_view name, const SpeakerDiarizerConfig& config) {
    return diarizers.make(name, config);
}

std::unique_ptr<OfflineDiarizerManager> makeOfflineDiarizerEngine(const SpeakerDiarizerConfig& config) {
    config.offline.validate();
    auto manager = std::make_unique<OfflineDiarizerManager>(config.offline);
    // The folder is passed on still optional, so the choice between folder and cache is left to
    // the manager.
    manager->prepareModels(config.modelsDirectory);
    return manager;
}

std::unique_ptr<DiarizerManager> makeStreamingDiarizerEngine(const SpeakerDiarizerConfig& config) {
    config.streaming.validate();
    auto manager = std::make_unique<DiarizerManager>(config.streaming);
    manager->initialize(DiarizerModels::downloadAndLoad(config.modelsDirectory));
    return manager;
}

std::unique_ptr<SortformerDiarizer> makeSortformerEngine(const SpeakerDiarizerConfig& config) {
    config.sortformer.validate();
    // This engine uses two configs, and the order decides which error is seen: with `chunkLen` 0
    // and a NaN `onsetThreshold`, the Sortformer error is thrown and the timeline is never
    // reached.
    config.timeline.validate();
    auto diarizer = std::make_unique<SortformerDiarizer>(config.sortformer, config.timeline);
    // The models are chosen with the same Sortformer config that the diarizer was built with. Keep
    // the two calls in step, so that model and settings match.
    diarizer->initialize(SortformerModels::downloadAndLoad(config.sortformer, config.modelsDirectory));
    return diarizer;
}

// The timeline is neither used nor validated here, so a NaN `onsetThreshold` that stops
// "sortformer" and "lseend" does not stop this engine.
std::unique_ptr<OfflineSortformerDiarizer> makeOfflineSortformerEngine(const SpeakerDiarizerConfig& config) {
    config.sortformerOffline.validate();
    auto diarizer = std::make_unique<OfflineSortformerDiarizer>(config.sortformerOffline);
    diarizer->initialize(coreml::MLComputeUnits::all);
    return diarizer;
}

std::unique_ptr<LSEENDDiarizer> makeLseendEngine(const SpeakerDiarizerConfig& config) {
    config.timeline.validate();
    auto diarizer = std::make_unique<LSEENDDiarizer>(config.timeline);
    // Variant and step size are handed over only here, and not to the constructor, because they go
    // with the loading of the model.
    diarizer->initialize(config.lseendVariant, config.lseendStep, config.modelsDirectory);
    return diarizer;
}

std::unique_ptr<Nemotron3Diarizer> makeNemotron3Engine(const SpeakerDiarizerConfig& config) {
    config.nemotron3.validate();
    // The models are an argument of the constructor, so they are fetched before the diarizer
    // exists, and no separate initialize step follows.
    return std::make_unique<Nemotron3Diarizer>(config.nemotron3,
                                               Nemotron3Models::downloadAndLoad(config.nemotron3, config.modelsDirectory));
}

}  // namespace velomir

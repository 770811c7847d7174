/*
 * Turns a name and one config into a loaded engine, either bare or behind the StreamingRecognizer
 * face. makeStreamingRecognizer picks one of three makers by name and wraps the engine it gets in
 * an OwningRecognizer, which keeps engine and adapter alive together. The makers run their
 * validate() checks before loading models, so a bad setting fails before the time of a download is
 * spent. The streamingNames table serves both the public list and the error texts.
 */
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingRecognizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManagerRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Engines/UnknownEngineError.hpp"

#include <array>

namespace velomir {

namespace {

// An engine's adapter over the engine it owns.
template <typename Adapter, typename Engine>
class OwningRecognizer final : public StreamingRecognizer {
public:
    // The adapter is built over the member *engine_, because the parameter has been moved from and
    // is null by then. Settings are whatever the adapter's constructor takes after the engine:
    // nothing, or the audio source and window callback of the sliding window.
    template <typename... Settings>
    explicit OwningRecognizer(std::unique_ptr<Engine> engine, Settings&&... settings)
        : engine_(std::move(engine)), adapter_(*engine_, std::forward<Settings>(settings)...) {}

    void start(PartialTranscriptCallback onPartial) override { adapter_.start(std::move(onPartial)); }
    void feed(const avfoundation::AVAudioPCMBuffer& buffer) override { adapter_.feed(buffer); }
    std::string finish() override { return adapter_.finish(); }

private:
    // Must stay declared before adapter_: members are built in this order and destroyed in
    // reverse, so the engine outlives the adapter that was constructed over it.
    std::unique_ptr<Engine> engine_;
    Adapter adapter_;
};

constexpr std::string_view slidingWindowName = "sliding-window";
constexpr std::string_view nemotronMultilingualName = "nemotron-multilingual";

// Filled at compile time with the catalogue in front. With 11 variants the array has 13 entries:
// ids at 0 to 10, the sliding window at 11 and the multilingual Nemotron at 12.
constexpr auto streamingNames = [] {
    const auto variants = allCases<StreamingModelVariant>();
    std::array<std::string_view, variants.size() + 2> all{};
    for (std::size_t i = 0; i < variants.size(); ++i) all[i] = rawValue(variants[i]);
    all[variants.size()] = slidingWindowName;
    all.back() = nemotronMultilingualName;
    return all;
}();
constexpr std::size_t catalogueSize = allCases<StreamingModelVariant>().size();

}  // namespace

std::span<const std::string_view> streamingRecognizerNames() { return streamingNames; }

std::unique_ptr<StreamingAsrManager> makeCatalogueEngine(std::string_view name, const StreamingRecognizerConfig& config) {
    const auto variant = fromRawValue<StreamingModelVariant>(name);
    // The two names outside the catalogue are refused here as well, so the error lists only the
    // first catalogueSize entries.
    if (!variant)
        throw UnknownEngineError("catalogue model", name, std::span(streamingNames).first(catalogueSize));
    // Only ids with an end-of-utterance chunk size have these settings checked here, so a bad
    // debounce is not reported at this point for other models.
    if (eouChunkSize(*variant)) config.endOfUtterance.validate();
    auto manager = createManager(*variant, config.configuration, config.endOfUtterance, config.unifiedPrecision);
    if (auto* endOfUtterance = dynamic_cast<StreamingEouAsrManager*>(manager.get()); endOfUtterance && config.onEndOfUtterance)
        endOfUtterance->setEouCallback(config.onEndOfUtterance);
    if (config.catalogueModels)
        manager->loadModels(*config.catalogueModels);
    else
        manager->loadModels();
    return manager;
}

std::unique_ptr<SlidingWindowAsrManager> makeSlidingWindowEngine(const StreamingRecognizerConfig& config) {
    config.slidingWindow.validate();
    auto manager = std::make_unique<SlidingWindowAsrManager>(config.slidingWindow);
    manager->loadModels(config.slidingWindowModels);
    if (config.slidingWindowVocabulary) {
        auto [vocabulary, models] =
            CustomVocabularyContext::loadWithCtcTokens(*config.slidingWindowVocabulary, CtcModelVariant::ctc110m);
        manager->configureVocabularyBoosting(std::move(vocabulary), std::move(models));
    }
    return manager;
}

std::unique_ptr<StreamingNemotronMultilingualAsrManager> makeNemotronMultilingualEngine(
    const StreamingRecognizerConfig& config) {
    const auto& settings = config.nemotronMultilingual;
    settings.validate();
    auto manager = std::make_unique<StreamingNemotronMultilingualAsrManager>(config.configuration);
    // A given folder is used as it stands and skips the download. With no language set, the
    // download asks for "auto", while setLanguage below still receives the empty optional.
    const auto folder = settings.models ? *settings.models
                                        : SharedNemotronMultilingualModels::downloadVariant(
                                              settings.language.value_or("auto"), settings.chunkMs);
    if (settings.forcedPrefix) manager->setUseForcedPrefix(true);
    manager->loadModels(folder);
    manager->setLanguage(settings.language);
    manager->setAppendTerminalPunctuation(settings.appendTerminalPunctuation);
    return manager;
}

std::unique_ptr<StreamingRecognizer> makeStreamingRecognizer(std::string_view name, const StreamingRecognizerConfig& config) {
    if (name == nemotronMultilingualName)
        return std::make_unique<OwningRecognizer<NemotronMultilingualStreamingRecognizer, StreamingNemotronMultilingualAsrManager>>(
            makeNemotronMultilingualEngine(config));
    // Tested before the catalogue maker runs so that the error lists every name. Left to
    // makeCatalogueEngine, "nemotron" would be called an unknown catalogue model and the last two
    // names would be missing.
    if (name != slidingWindowName && !fromRawValue<StreamingModelVariant>(name))
        throw UnknownEngineError("streaming recognizer", name, streamingNames);
    if (name == slidingWindowName)
        return std::make_unique<OwningRecognizer<SlidingWindowStreamingRecognizer, SlidingWindowAsrManager>>(
            makeSlidingWindowEngine(config), AudioSource::microphone, config.onWindow);
    return std::make_unique<OwningRecognizer<StreamingAsrManagerRecognizer, StreamingAsrManager>>(
        makeCatalogueEngine(name, config));
}

}  // namespace velomir

/*
 * Builds a speech synthesizer from an engine name, behind the SpeechSynthesizer interface. The
 * name selects a table entry, an instance of `made`, which takes that engine's config out of the
 * shared one, validates it and calls the engine's own maker with the models folder and the voice.
 * The maker creates the manager, initialises it where the engine asks for that, and hands it to an
 * owning wrapper with a copy of the config. Kokoro's manager can also be had without the wrapper;
 * that way in runs the same validation and setup.
 */
#include "Velomir/Engines/SpeechSynthesizers.hpp"

#include "Velomir/Engines/NamedEngines.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSpeechSynthesizer.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechSynthesizer.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechSynthesizer.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechSynthesizer.hpp"
#include "Velomir/TTS/Ostrel/OstrelSpeechSynthesizer.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechSynthesizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechSynthesizer.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechSynthesizer.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include <array>
#include <set>

namespace velomir {

namespace {

// An engine's adapter over the manager it owns.
template <typename Adapter, typename Manager>
class OwningSynthesizer final : public SpeechSynthesizer {
public:
    // `config` is taken by value and moved into the adapter, so the wrapper does not depend on the
    // caller's config staying alive.
    template <typename Config>
    OwningSynthesizer(std::unique_ptr<Manager> manager, Config config)
        : manager_(std::move(manager)), adapter_(*manager_, std::move(config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        return adapter_.synthesize(text, options);
    }
    std::unique_ptr<SynthesisSession> startSession(const SynthesisOptions& options) override {
        return adapter_.startSession(options);
    }

private:
    // Declared before `adapter_` because the adapter is built from `*manager_`; the order in the
    // class, not in the initialiser list, decides which is set first.
    std::unique_ptr<Manager> manager_;
    Adapter adapter_;
};

// Only `Adapter` has to be named by the caller; the manager and config types are deduced from the
// arguments.
template <typename Adapter, typename Manager, typename Config>
std::unique_ptr<SpeechSynthesizer> owning(std::unique_ptr<Manager> manager, const Config& config) {
    return std::make_unique<OwningSynthesizer<Adapter, Manager>>(std::move(manager), config);
}

using Folder = std::optional<std::filesystem::path>;
using Voice = std::optional<std::string>;

std::unique_ptr<SpeechSynthesizer> pocket(const PocketSpeechConfig& config, const Folder& folder, const Voice& voice) {
    // The default voice is wrapped in a std::string because `value_or` has to give the same type
    // as the optional holds. The manager always gets a definite voice, unlike Kokoro's, which is
    // passed the optional itself.
    auto manager = std::make_unique<PocketTtsManager>(voice.value_or(std::string(PocketTtsConstants::defaultVoice)),
                                                      config.language, folder, PocketTtsPrecision::fp16,
                                                      PocketTtsModelPlacement::gpu, config.computeUnits);
    manager->initialize();
    return owning<PocketSpeechSynthesizer>(std::move(manager), config);
}

// The voice parameter is unnamed here, as in several other makers: it stays in the signature
// because `made` calls all makers with the same three arguments.
std::unique_ptr<SpeechSynthesizer> luxTts(const LuxTtsSpeechConfig& config, const Folder& folder, const Voice&) {
    auto manager = std::make_unique<LuxTtsManager>(folder, config.variant.value_or(LuxTtsManager::defaultVariant()));
    manager->initialize();
    return owning<LuxTtsSpeechSynthesizer>(std::move(manager), config);
}

std::unique_ptr<SpeechSynthesizer> supertonic(const Supertonic3SpeechConfig& config, const Folder& folder,
                                              const Voice&) {
    // A seed gives a generator that starts from that number, so its random bits can be repeated;
    // without one, a default-made Supertonic3RandomBits is passed. `create` takes the place of the
    // separate constructor and initialize calls used for Pocket and LuxTTS.
    auto manager = Supertonic3Manager::create(folder, coreml::MLComputeUnits::all, config.estimator,
                                              config.seed ? seededRandomBits(*config.seed) : Supertonic3RandomBits{});
    return owning<Supertonic3SpeechSynthesizer>(std::move(manager), config);
}

// The manager is made without arguments, so neither the models folder nor the voice affects this
// engine; its settings reach it through the adapter.
std::unique_ptr<SpeechSynthesizer> chatterbox(const ChatterboxSpeechConfig& config, const Folder&, const Voice&) {
    return owning<ChatterboxSpeechSynthesizer>(std::make_unique<ChatterboxManager>(), config);
}

std::unique_ptr<SpeechSynthesizer> chatterboxNano(const ChatterboxNanoSpeechConfig& config, const Folder&,
                                                  const Voice&) {
    // The capacity is fixed when the manager is made, while the config as a whole goes to the
    // adapter.
    return owning<ChatterboxNanoSpeechSynthesizer>(std::make_unique<ChatterboxNanoManager>(config.capacity), config);
}

// Shared by the table's `kokoro` and by makeKokoroEngine, so a manager is set up the same way with
// or without the wrapper. It doesn't validate; both callers have done so before.
std::unique_ptr<KokoroAneManager> kokoroManager(const KokoroSpeechConfig& config, const Folder& folder,
                                                const Voice& voice) {
    // One set of compute units goes to both the manager and its model store, as do the folder and
    // the variant. They must agree, so change them in both places together.
    const auto units = KokoroAneComputeUnits::defaultUnits();
    auto manager = std::make_unique<KokoroAneManager>(
        config.variant, voice, folder, units,
        std::make_shared<KokoroAneModelStore>(folder, units, config.variant, config.modelSet));
    // The custom lexicon is put in place before initialize, and a failure to load it ends the call
    // before that step.
    if (config.mandarinLexicon) manager->setMandarinCustomLexicon(MandarinCustomLexicon::load(*config.mandarinLexicon));
    // Input that is already phonemes skips initialize. Otherwise the chosen voice is passed as a
    // set of one, or an empty set if none was chosen: voice "a" gives {"a"}.
    if (!config.textIsPhonemes) manager->initialize(voice ? std::set<std::string>{*voice} : std::set<std::string>{});
    return manager;
}

std::unique_ptr<SpeechSynthesizer> kokoro(const KokoroSpeechConfig& config, const Folder& folder, const Voice& voice) {
    return owning<KokoroSpeechSynthesizer>(kokoroManager(config, folder, voice), config);
}

std::unique_ptr<SpeechSynthesizer> styleTts2(const StyleTTS2SpeechConfig& config, const Folder& folder, const Voice&) {
    auto manager = std::make_unique<StyleTTS2Manager>(folder);
    manager->initialize();
    return owning<StyleTTS2SpeechSynthesizer>(std::move(manager), config);
}

std::unique_ptr<SpeechSynthesizer> neuTts(const NeuTtsSpeechConfig& config, const Folder&, const Voice&) {
    return owning<NeuTtsSpeechSynthesizer>(std::make_unique<NeuTtsManager>(), config);
}

// `make` returns the manager already owned by a unique_ptr, from which `owning` deduces the
// manager type.
std::unique_ptr<SpeechSynthesizer> ostrel(const OstrelSpeechConfig& config, const Folder& folder, const Voice&) {
    return owning<OstrelSpeechSynthesizer>(OstrelManager::make(config.variant, folder), config);
}

std::unique_ptr<SpeechSynthesizer> lorimel(const LorimelSpeechConfig& config, const Folder& folder, const Voice&) {
    auto manager = std::make_unique<LorimelManager>(config.variant, folder, config.computeUnits);
    manager->initialize();
    return owning<LorimelSpeechSynthesizer>(std::move(manager), config);
}

// The engine's config validated before its manager is made.
template <auto Member, auto Make>
std::unique_ptr<SpeechSynthesizer> made(const SpeechSynthesizerConfig& config) {
    // `Member` is a pointer to a member, fixed at compile time, so each instance is an ordinary
    // function that fits the table. For example, `made<&C::kokoro, kokoro>` reads `config.kokoro`,
    // validates it and calls `kokoro`. The reference avoids a copy and is needed only during this
    // call.
    const auto& own = config.*Member;
    own.validate();
    return Make(own, config.modelsDirectory, config.voice);
}

using C = SpeechSynthesizerConfig;
// Each entry pairs a config member with its maker; a mismatched pair fails to compile if the maker
// can't take that config type. The count must equal the number of entries, and their order is the
// order of the listed names.
constexpr NamedEngines<SpeechSynthesizer, C, 10> synthesizers("synthesizer", {{
    {"pocket", made<&C::pocket, pocket>},
    {"luxtts", made<&C::luxTts, luxTts>},
    {"supertonic", made<&C::supertonic, supertonic>},
    {"chatterbox", made<&C::chatterbox, chatterbox>},
    {"chatterbox-nano", made<&C::chatterboxNano, chatterboxNano>},
    {"kokoro", made<&C::kokoro, kokoro>},
    {"styletts2", made<&C::styleTts2, styleTts2>},
    {"neutts", made<&C::neuTts, neuTts>},
    {"ostrel", made<&C::ostrel, ostrel>},
    {"lorimel", made<&C::lorimel, lorimel>},
}});

}  // namespace

std::span<const std::string_view> speechSynthesizerNames() { return synthesizers.names(); }

// Names are matched exactly, including case, and an engine is built anew on each call; nothing is
// shared or cached here.
std::unique_ptr<SpeechSynthesizer> makeSpeechSynthesizer(std::string_view name, const SpeechSynthesizerConfig& config) {
    return synthesizers.make(name, config);
}

// This path does not go through `made`, so it has to validate the config itself before the manager
// is built.
std::unique_ptr<KokoroAneManager> makeKokoroEngine(const SpeechSynthesizerConfig& config) {
    config.kokoro.validate();
    return kokoroManager(config.kokoro, config.modelsDirectory, config.voice);
}

}  // namespace velomir

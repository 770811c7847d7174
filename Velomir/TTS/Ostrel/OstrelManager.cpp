/*
 * Turns text into phonemes, phonemes into chunks and chunks into one run of samples. initialize()
 * publishes the synthesizer first and the phonemizer later, each under the mutex; the speaking
 * calls copy the shared pointer they need under that mutex and work on the copy without it. Text
 * synthesis is only a phonemizing step in front of synthesizeIPA, so both inputs share the
 * chunking, seeds and pauses. cleanup() empties the same members, after which the speaking calls
 * fail until initialize() runs again.
 */
#include "Velomir/TTS/Ostrel/OstrelManager.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Phonemizer.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"
#include "Velomir/TTS/Ostrel/OstrelSymbols.hpp"
#include "Velomir/TTS/Ostrel/OstrelSynthesizer.hpp"
#include "Velomir/TTS/SynthesisTextChunker.hpp"

#include <exception>

namespace velomir {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;

OstrelManager::OstrelManager(OstrelVariant variant, std::optional<fs::path> directory, MLComputeUnits computeUnits,
                             float noiseScale, float speed)
    : variant_(variant),
      directory_(std::move(directory)),
      computeUnits_(computeUnits),
      noiseScale_(noiseScale),
      speed_(speed) {}

OstrelManager::~OstrelManager() = default;

std::unique_ptr<OstrelManager> OstrelManager::make(OstrelVariant variant, std::optional<fs::path> directory,
                                                   MLComputeUnits computeUnits) {
    auto manager = std::make_unique<OstrelManager>(variant, std::move(directory), computeUnits);
    // If this throws, the manager is destroyed on the way out and the caller gets none.
    manager->initialize();
    return manager;
}

bool OstrelManager::isAvailable() {
    std::lock_guard lock(mutex_);
    // The synthesizer alone decides, so this is already true while the English front end is still
    // loading.
    return synthesizer_ != nullptr;
}

void OstrelManager::initialize() {
    if (isAvailable()) return;
    // Store and models are prepared through a local pointer; when loading throws, the members stay
    // as they were and a later call can try again.
    auto store = std::make_shared<OstrelModelStore>(variant_, directory_, computeUnits_);
    store->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_ = std::make_shared<const OstrelSynthesizer>(store, variant_);
    }
    const std::string variant(rawValue(variant_));
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    // A failure in any of these steps ends in the same fallback, because IPA input needs none of
    // them.
    try {
        StyleTTS2ResourceDownloader::ensureG2PAssets(directory_);
        const fs::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexicon();
        G2PModel::shared().loadModels();
        LexiconAssetCache cache;
        cache.ensureLoaded(lexiconFolder, OstrelSymbols::allowedTokens());
        auto lexicons = cache.lexicons();
        // Counted before the map is moved into the phonemizer, since the log line below needs the
        // number.
        const std::size_t entries = lexicons.wordToPhonemes.size();
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(StyleTTS2Phonemizer{
            AppLogger("StyleTTS2Phonemizer"), std::move(lexicons.wordToPhonemes),
            std::move(lexicons.caseSensitiveWordToPhonemes)});
        logger_.info("Ostrel " + variant + " ready \u2014 lexicon " + std::to_string(entries) + " entries, compute " +
                     coreml::computeUnitsName(computeUnits_));
    } catch (const std::exception& error) {
        logger_.warning(std::string("English frontend load failed (") + error.what() +
                        "); text synthesis unavailable, use synthesize(ipa:). Detail: " + error.what());
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(StyleTTS2Phonemizer{AppLogger("StyleTTS2Phonemizer"), {}, {}});
    }
    std::lock_guard lock(mutex_);
    phonemizer_ = std::move(phonemizer);
}

// The returned pointer keeps the synthesizer alive for the caller even if cleanup() runs in the
// meantime.
std::shared_ptr<const OstrelSynthesizer> OstrelManager::requireSynthesizer() {
    std::lock_guard lock(mutex_);
    if (!synthesizer_) throw OstrelError::notInitialized();
    return synthesizer_;
}

std::vector<float> OstrelManager::synthesize(const std::string& text, std::uint64_t seed) {
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    {
        std::lock_guard lock(mutex_);
        phonemizer = phonemizer_;
    }
    if (!phonemizer) throw OstrelError::notInitialized();
    std::string phonemes;
    try {
        phonemes = phonemizer->phonemize(text);
    } catch (const std::exception& error) {
        throw OstrelError::phonemizationFailed(error.what());
    }
    return synthesizeIPA(phonemes, seed);
}

std::vector<float> OstrelManager::synthesizeIPA(const std::string& ipa, std::uint64_t seed) {
    const auto synthesizer = requireSynthesizer();
    const auto chunks = chunkTextForSynthesis(ipa, OstrelConstants::maxChunkCharacters, breakCharacters(), false);
    if (chunks.empty()) throw OstrelError::inputProcessingFailed("no speakable phonemes in input");
    std::vector<float> samples;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Blanks go around the symbols, so 11 symbols become 23 ids and one symbol becomes 3. A
        // chunk without any table symbol stays below two ids and is skipped.
        const auto ids = OstrelSymbols::intersperseBlank(OstrelSymbols::tokenize(chunks[i]));
        if (ids.size() < 2) continue;
        // The chunk before decides the pause, even one that was skipped.
        if (i > 0) samples.insert(samples.end(), std::size_t(pauseSamples(chunks[i - 1])), 0.0f);
        // The seed follows the chunk's index, skipped chunks included: with seed 3 and a silent
        // first chunk, the second still gets 4. The sum is unsigned and wraps to 0 past its
        // maximum.
        const auto audio = synthesizer->synthesize(ids, seed + i, noiseScale_, speed_);
        samples.insert(samples.end(), audio.begin(), audio.end());
    }
    if (samples.empty()) throw OstrelError::inputProcessingFailed("synthesis produced no audio");
    return samples;
}

void OstrelManager::cleanup() {
    std::shared_ptr<OstrelModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        synthesizer_.reset();
        phonemizer_.reset();
    }
    // Unloading waits for the store's own mutex, which a bucket load may hold for long, so the
    // manager's mutex is released first. A second cleanup() finds no store and does nothing.
    if (store) store->unload();
}

int OstrelManager::pauseSamples(std::string_view chunk) {
    // Whole characters are compared, not bytes, so a question mark carrying a combining accent
    // gets the default pause.
    const auto characters = unicode::characters(unicode::trimmedSpaces(chunk));
    const std::string last = characters.empty() ? std::string() : characters.back();
    // At 24 kHz the pauses run from 6720 samples, or 280 ms, down to 1920 samples, or 80 ms.
    if (last == "?") return 6720;
    if (last == "!") return 5760;
    if (last == ".") return 5280;
    if (last == ";") return 3840;
    if (last == ":") return 3120;
    if (last == ",") return 2160;
    return 1920;
}

}  // namespace velomir

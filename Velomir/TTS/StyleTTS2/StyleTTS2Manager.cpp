/*
 * Turns text, IPA or ready tokens plus a reference recording into speech samples. initialize()
 * loads the models and front end and publishes them as one shared bundle; until then the synthesis
 * calls throw notInitialized. Text runs through phonemes, chunks and token ids, the recording
 * through resampling and mel extraction, and both meet in the synthesizer. The mutex guards only
 * the two shared pointers, and each call works on its own reference to the bundle.
 */
#include "Velomir/TTS/StyleTTS2/StyleTTS2Manager.hpp"

#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Phonemizer.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2GlueOps.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2ModelStore.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Synthesizer.hpp"
#include "Velomir/TTS/SynthesisTextChunker.hpp"

#include <exception>

namespace velomir {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;

// What a synthesis call works with, built in full before it is published. Calls hold it through a
// shared_ptr, so one that is still running keeps these objects alive after unload() drops the
// manager's reference.
struct StyleTTS2Manager::Parts {
    StyleTTS2Phonemizer phonemizer;
    std::mutex melMutex;  // the extractor's scratch arrays serve one caller at a time
    StyleTTS2MelExtractor melExtractor;
    StyleTTS2Synthesizer synthesizer;
};

// Keeps the settings and loads nothing; initialize() must succeed before any synthesis.
StyleTTS2Manager::StyleTTS2Manager(std::optional<fs::path> directory, MLComputeUnits computeUnits)
    : directory_(std::move(directory)), computeUnits_(computeUnits) {}

StyleTTS2Manager::~StyleTTS2Manager() = default;

// Hands back a manager that is already loaded. If initialize() throws, the unique_ptr destroys the
// manager and the error reaches the caller.
std::unique_ptr<StyleTTS2Manager> StyleTTS2Manager::make(std::optional<fs::path> directory, MLComputeUnits computeUnits) {
    auto manager = std::make_unique<StyleTTS2Manager>(std::move(directory), computeUnits);
    manager->initialize();
    return manager;
}

bool StyleTTS2Manager::isInitialized() {
    std::lock_guard lock(mutex_);
    return parts_ != nullptr;
}

// Does nothing when the bundle is already there. The lock is taken only for short reads and writes
// of the members, so isInitialized() does not wait for downloads or model loading.
void StyleTTS2Manager::initialize() {
    if (isInitialized()) return;
    logger_.info("StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART G2P CoreML for OOV. "
                 "Pass IPA directly via synthesize(ipa:...) when you have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_);
    store->loadIfNeeded();
    {
        // Published before the remaining steps, so that unload() can still reach the loaded models
        // if one of those steps throws and parts_ stays null.
        std::lock_guard lock(mutex_);
        store_ = store;
    }
    StyleTTS2ResourceDownloader::ensureG2PAssets(directory_);
    const fs::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexicon();
    G2PModel::shared().loadModels();

    const auto allowed = StyleTTS2GlueOps::symbolStrings(StyleTTS2TextCleaner::symbolToId());
    EnglishLexicons lexicons;
    // The lexicon is optional: a failure here is logged and both tables are left empty, so the
    // phonemizer relies on G2P alone. Errors from the downloads and model loads above are not
    // caught and end initialize().
    try {
        LexiconAssetCache cache;
        cache.ensureLoaded(lexiconFolder, allowed);
        lexicons = cache.lexicons();
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(lexicons.wordToPhonemes.size()) +
                     " lower entries, " + std::to_string(lexicons.caseSensitiveWordToPhonemes.size()) +
                     " case-sensitive entries");
    } catch (const std::exception& error) {
        logger_.warning(std::string("Lexicon cache load failed (") + error.what() + "); falling back to G2P-only path");
        lexicons = {};
    }
    // Built in place because a mutex can be neither copied nor moved. The initializers follow the
    // order of the fields, and the bare braces stand for melMutex.
    std::shared_ptr<Parts> parts(new Parts{StyleTTS2Phonemizer{AppLogger("StyleTTS2Phonemizer"),
                                                               std::move(lexicons.wordToPhonemes),
                                                               std::move(lexicons.caseSensitiveWordToPhonemes)},
                                           {}, StyleTTS2MelExtractor(), StyleTTS2Synthesizer(store)});
    {
        // The last step that can change the state: a non-null parts_ is what marks the manager as
        // ready.
        std::lock_guard lock(mutex_);
        parts_ = std::move(parts);
    }
    logger_.info("StyleTTS2 ready (compute units: " + coreml::computeUnitsName(computeUnits_) + ")");
}

// Returns a copy of the shared_ptr made under the lock, so the caller can work without holding it.
std::shared_ptr<StyleTTS2Manager::Parts> StyleTTS2Manager::requireParts() {
    std::lock_guard lock(mutex_);
    if (!parts_) throw StyleTTS2Error::notInitialized();
    return parts_;
}

StyleTTS2MelExtractor::Mel StyleTTS2Manager::melOf(Parts& parts, const fs::path& referenceAudio, bool requireFrames) {
    std::vector<float> samples;
    // Any failure to read or resample the recording is reported as unsupportedReferenceAudio with
    // the original message inside.
    try {
        samples = AudioConverter(double(StyleTTS2Constants::sampleRate)).resampleAudioFile(referenceAudio);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::unsupportedReferenceAudio(error.what());
    }
    StyleTTS2MelExtractor::Mel mel;
    {
        // Only the extraction is serialized; callers can read and resample their files at the same
        // time.
        std::lock_guard lock(parts.melMutex);
        mel = parts.melExtractor.extract(samples);
    }
    // Synthesis needs at least one frame and passes true; referenceMel() passes false and returns
    // an empty mel as it is.
    if (requireFrames && mel.frames == 0)
        throw StyleTTS2Error::unsupportedReferenceAudio("reference audio at " + referenceAudio.filename().string() +
                                                        " yielded 0 mel frames");
    return mel;
}

std::vector<float> StyleTTS2Manager::synthesize(const std::string& text, const fs::path& referenceAudio,
                                                std::uint64_t seed, float alpha, float beta) {
    const auto parts = requireParts();
    const std::string phonemes = parts->phonemizer.phonemize(text);
    // Splits the phonemes and not the text, since the limit concerns the tokens made from them,
    // and one word can give more or fewer phonemes than it has letters.
    const auto chunks = chunkTextForSynthesis(phonemes, StyleTTS2Constants::maxPhonemeChunkLength, breakCharacters(), false);
    // Extracted once, before the branch, so all chunks are spoken with the same reference.
    const auto mel = melOf(*parts, referenceAudio, true);
    // With one chunk or none, the whole phoneme string is encoded, not the chunk; empty input
    // therefore still reaches the synthesizer.
    if (chunks.size() < 2) {
        const auto tokens = StyleTTS2TextCleaner::encode(phonemes, true);
        return parts->synthesizer.synthesize(tokens, mel.values, mel.frames, seed, alpha, beta);
    }
    std::vector<float> samples;
    // Each chunk gets the same seed and weights, and its samples are appended directly, with no
    // pause or fade between chunks.
    for (const auto& chunk : chunks) {
        const auto tokens = StyleTTS2TextCleaner::encode(chunk, true);
        const auto part = parts->synthesizer.synthesize(tokens, mel.values, mel.frames, seed, alpha, beta);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    return samples;
}

// Skips phonemizing and chunking: the whole string becomes one token list. Encoding comes before
// the readiness check in the call below.
std::vector<float> StyleTTS2Manager::synthesizeIPA(const std::string& ipa, const fs::path& referenceAudio,
                                                   std::uint64_t seed, float alpha, float beta) {
    const auto tokens = StyleTTS2TextCleaner::encode(ipa, true);
    return synthesize(std::span<const std::int32_t>(tokens), referenceAudio, seed, alpha, beta);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokens, const fs::path& referenceAudio,
                                                std::uint64_t seed, float alpha, float beta) {
    const auto parts = requireParts();
    const auto mel = melOf(*parts, referenceAudio, true);
    return parts->synthesizer.synthesize(tokens, mel.values, mel.frames, seed, alpha, beta);
}

// Takes a mel the caller already has, for instance from referenceMel(), so one recording can serve
// many calls without being read again. The frame count is passed on unchecked here.
std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokens, std::span<const float> refMel,
                                                int refFrames, std::uint64_t seed, float alpha, float beta) {
    return requireParts()->synthesizer.synthesize(tokens, refMel, refFrames, seed, alpha, beta);
}

StyleTTS2MelExtractor::Mel StyleTTS2Manager::referenceMel(const fs::path& referenceAudio) {
    const auto parts = requireParts();
    return melOf(*parts, referenceAudio, false);
}

void StyleTTS2Manager::unload() {
    std::shared_ptr<StyleTTS2ModelStore> store;
    {
        // Both pointers are cleared under the lock, so new calls throw notInitialized; the models
        // are then released outside it. A second unload() finds no store and does nothing, and
        // initialize() can load again.
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        parts_.reset();
    }
    if (store) store->unload();
}

}  // namespace velomir

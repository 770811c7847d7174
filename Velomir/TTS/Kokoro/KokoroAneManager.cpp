/*
 * Turns text into phonemes, phonemes into samples and samples into WAV bytes, with the models,
 * voices and vocabulary taken from the store. The text calls phonemize the whole text first, cut
 * the phonemes rather than the text, and run synthesizePass once per piece; the phoneme calls join
 * the path at that pass. No earlier call to initialize is needed, since each pass loads the store
 * itself. The lock covers the default voice, the custom words, the kept phonemizer and the ready
 * flag, which are copied out under it and used after it is released.
 */
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishFrontEnd.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesizer.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/SynthesisTextChunker.hpp"

namespace velomir {

namespace {

// The warning of the OS builds whose neural-network library fault crashes synthesis.
void warnOfKnownFaultyBuild(const AppLogger& logger) {
    // The patch number plays no part: 26.4.1 and 26.5.0 warn, 26.3.0 and 26.6.0 do not. A version
    // that cannot be read gives no warning.
    const auto version = operatingSystemVersionReader()();
    if (version && version->major == 26 && (version->minor == 4 || version->minor == 5))
        logger.warning("This OS build has a known bug in its neural-network library that can intermittently crash "
                       "Kokoro synthesis (a bad memory access) regardless of compute-unit routing. Version 26.6 of "
                       "the desktop system fixes it; on phones the 26.6 line still crashes.");
}

}  // namespace

// A given store makes `directory` and `computeUnits` unused, but `variant` still picks the text
// route and the default voice, so it must match the store's own. The voice parameter is not called
// defaultVoice as in the header, because that name would hide the function defaultVoice(variant)
// called in the initializer.
KokoroAneManager::KokoroAneManager(KokoroAneVariant variant, std::optional<std::string> defaultVoiceName,
                                   std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits,
                                   std::shared_ptr<KokoroAneModelStore> store)
    : store_(store ? std::move(store) : std::make_shared<KokoroAneModelStore>(std::move(directory), computeUnits, variant)),
      variant_(variant),
      defaultVoice_(defaultVoiceName ? std::move(*defaultVoiceName) : defaultVoice(variant)) {}

KokoroAneManager::~KokoroAneManager() = default;

void KokoroAneManager::initialize(const std::set<std::string>& preloadVoices) {
    warnOfKnownFaultyBuild(logger_);
    store_->loadIfNeeded();
    if (variant_ == KokoroAneVariant::english)
        prepareEnglishFrontend();
    else
        prepareLanguageFrontend();
    // The returned pack is dropped. A name that fails throws out of initialize with the store
    // already loaded, and the names sorted after it are not reached.
    for (const auto& name : preloadVoices) store_->voicePack(name);
}

bool KokoroAneManager::isAvailable() { return store_->isLoaded(); }

void KokoroAneManager::setDefaultVoice(std::string name) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(name);
}

void KokoroAneManager::setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon) {
    std::lock_guard lock(mutex_);
    englishCustomLexicon_ = std::move(lexicon);
    // The kept phonemizer carries its own copy of the custom words, so without this reset the new
    // ones would go unread until cleanup.
    englishPhonemizer_.reset();
}

void KokoroAneManager::prepareEnglishFrontend() {
    // The set made from the public export reads English with espeak-ng and the shipped lexicon,
    // read here so that a voice made ready ahead of a read spares the read that too.
    if (store_->version() == KokoroAneVersion::onnx) {
        KokoroEspeakFrontEnd::shippedLexicon();
        return;
    }
    {
        // The lock is released before the preparation starts, so two first callers may both
        // prepare; neither blocks a caller who only needs the default voice.
        std::lock_guard lock(mutex_);
        if (englishFrontendReady_) return;
    }
    KokoroAneEnglishFrontEnd::prepare();
    // Set only once prepare has returned: if it throws, the flag stays false and the next call
    // tries again.
    std::lock_guard lock(mutex_);
    englishFrontendReady_ = true;
}

// The default voice, the custom words and the ready flag survive, so the manager can be used
// again: the next synthesis loads the store anew and the next English request builds a new
// phonemizer.
void KokoroAneManager::cleanup() {
    store_->unload();
    std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
}

KokoroAneEnglishPhonemizer KokoroAneManager::loadEnglishPhonemizer() {
    std::unordered_map<std::string, std::string> custom;
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) return *englishPhonemizer_;
        custom = englishCustomLexicon_;
    }
    KokoroAneEnglishPhonemizer reduced;
    // The custom words go in before anything can fail, so they are also read when the vocabulary
    // or the lexicon is unavailable.
    reduced.customLexicon = custom;
    KokoroAneVocab vocab;
    try {
        store_->loadIfNeeded();
        vocab = store_->vocabulary();
    } catch (const std::exception& error) {
        logger_.warning(std::string("English lexicon unavailable (") + error.what() + "); using BART G2P only");
        return reduced;
    }
    auto resolved = KokoroAneEnglishFrontEnd::resolvePhonemizer(vocab, englishLexiconCache_, logger_, std::move(reduced));
    // A phonemizer without the lexicon is handed out but not stored; otherwise one failed fetch
    // would keep English reduced until cleanup or a new custom lexicon.
    if (!resolved.withLexicon) return resolved.phonemizer;
    std::lock_guard lock(mutex_);
    englishPhonemizer_ = resolved.phonemizer;
    return resolved.phonemizer;
}

std::string KokoroAneManager::englishRoute(const std::string& normalized) {
    if (store_->version() == KokoroAneVersion::onnx) {
        store_->loadIfNeeded();
        std::unordered_map<std::string, std::string> custom;
        {
            // This path keeps no phonemizer and copies the custom words on every call, so a change
            // to them needs no reset here.
            std::lock_guard lock(mutex_);
            custom = englishCustomLexicon_;
        }
        return KokoroEspeakFrontEnd::phonemize(normalized, store_->vocabulary(), *KokoroEspeakFrontEnd::shippedLexicon(),
                                               custom);
    }
    // Replaced in the finished string, so custom words are covered too: an entry "bˈɛɾə" comes out
    // as "bˈɛTə". The espeak-ng path above returns its phonemes without this step.
    return unicode::replacingOccurrences(loadEnglishPhonemizer().phonemize(normalized), "ɾ", "T");
}

KokoroAnePhonemizedText KokoroAneManager::textToPhonemes(const std::string& text) {
    if (variant_ != KokoroAneVariant::english) return languageRoute(text);
    const auto normalized = normalizeEnglishText(text);
    return {normalized, englishRoute(normalized)};
}

std::string KokoroAneManager::phonemize(const std::string& text) { return textToPhonemes(text).phonemes; }

std::string KokoroAneManager::phonemizeEnglish(const std::string& text) {
    prepareEnglishFrontend();
    return englishRoute(normalizeEnglishText(text));
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailed(const std::string& text,
                                                              const std::optional<std::string>& voice, float speed) {
    const auto [normalized, phonemes] = textToPhonemes(text);
    // The limit applies to phonemes, whose number can differ widely from the letters: 100 times
    // "hello " gives 699 of them, which makes two passes.
    const auto chunks = chunkTextForSynthesis(phonemes, KokoroAneConstants::maxPhonemeLength, breakCharacters(), true);
    // With one chunk or none the uncut phonemes are used instead of the chunk, so a short text is
    // spoken exactly as it was phonemized.
    if (chunks.size() < 2) return synthesizePass(phonemes, normalized, voice, speed);
    std::vector<KokoroAneSynthesisResult> results;
    for (const auto& chunk : chunks) {
        // Checked before every pass, so a long text can be stopped between chunks.
        foundation::checkCancellation();
        results.push_back(synthesizePass(chunk, std::nullopt, voice, speed));
    }
    auto joined = KokoroAneSynthesisResult::concatenate(results);
    // The passes ran without normalized text and each knew only its own chunk; the joined result
    // reports the whole text and the phonemes as they were before cutting.
    joined.normalizedText = normalized;
    joined.phonemes = phonemes;
    return joined;
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailedPhonemes(const std::string& phonemes,
                                                                      const std::optional<std::string>& voice,
                                                                      float speed) {
    return synthesizePass(phonemes, std::nullopt, voice, speed);
}

KokoroAneSynthesisResult KokoroAneManager::synthesizePass(const std::string& phonemes,
                                                          const std::optional<std::string>& normalizedText,
                                                          const std::optional<std::string>& voice, float speed) {
    store_->loadIfNeeded();
    const auto vocab = store_->vocabulary();
    std::string name;
    if (voice) {
        name = *voice;
    } else {
        // Read anew in each pass, so setDefaultVoice called during a long text without an explicit
        // voice applies from the next chunk on.
        std::lock_guard lock(mutex_);
        name = defaultVoice_;
    }
    // Fetched before the phonemes are encoded, so a bad voice name is reported ahead of any fault
    // in the phonemes.
    const auto pack = store_->voicePack(name);
    const auto ids = vocab.encode(phonemes);
    // The style depends on the number of phonemes in this pass, so each chunk of a long text gets
    // the one for its own length, not for the whole.
    const auto style = pack.style(KokoroAneVocab::phonemeCount(phonemes));
    auto result = store_->version() == KokoroAneVersion::v3
                      ? store_->synthesizeV3(ids, style.styleS, style.styleTimbre, speed)
                      : KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre,
                                                         [this](KokoroAneStage stage) { return store_->model(stage); },
                                                         speed, store_->version());
    result.normalizedText = normalizedText;
    result.phonemes = phonemes;
    return result;
}

std::vector<std::uint8_t> KokoroAneManager::wavBytes(const KokoroAneSynthesisResult& result) const {
    // Conversion failures are rethrown as a KokoroAneError, keeping the original message.
    try {
        return AudioWAV::pcm16Data(result.samples, double(result.sampleRate), false);
    } catch (const std::exception& error) {
        throw KokoroAneError::audioConversionFailed(error.what());
    }
}

std::vector<std::uint8_t> KokoroAneManager::synthesize(const std::string& text, const std::optional<std::string>& voice,
                                                       float speed) {
    return wavBytes(synthesizeDetailed(text, voice, speed));
}

std::vector<std::uint8_t> KokoroAneManager::synthesizePhonemes(const std::string& phonemes,
                                                               const std::optional<std::string>& voice, float speed) {
    return wavBytes(synthesizeDetailedPhonemes(phonemes, voice, speed));
}

}  // namespace velomir

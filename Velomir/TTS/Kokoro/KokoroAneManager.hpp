#pragma once
// The Kokoro engine's entry: text (or a phoneme string given directly) to 24 kHz speech for one
// variant, as a detailed result or as WAV bytes. English text is normalized, phonemized with the
// English lexicon and the G2P model ("ɾ" read as "T"); the other languages take their route
// (KokoroAneLanguageRoutes.cpp): the text-normalization library with the language's code, then
// the store's front end. Phonemes are cut into chunks of at most 510 scalars and each chunk run
// through the seven stages (on a store of the v3 version, the bucketed ANE-v3 pipeline); chunk
// results are joined. The store loads on first use. Calls may overlap: state is guarded by one
// lock never held across a load, a download or a synthesis, so overlapping calls may repeat that
// work.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneComputeUnits.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velomir {

class KokoroAneModelStore;

struct KokoroAnePhonemizedText {
    std::optional<std::string> normalizedText;
    std::string phonemes;
};

class KokoroAneManager {
public:
    // Without a store, one of its own over `directory` (none: the model cache) and the compute
    // units; a given store is used as it is.
    explicit KokoroAneManager(KokoroAneVariant variant = KokoroAneVariant::english,
                              std::optional<std::string> defaultVoice = std::nullopt,
                              std::optional<std::filesystem::path> directory = std::nullopt,
                              KokoroAneComputeUnits computeUnits = KokoroAneComputeUnits::defaultUnits(),
                              std::shared_ptr<KokoroAneModelStore> store = nullptr);
    ~KokoroAneManager();

    // Loads the store, prepares the English front end, then each preloaded voice.
    void initialize(const std::set<std::string>& preloadVoices = {});
    bool isAvailable();
    void setDefaultVoice(std::string name);
    void setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon);
    // The user's Mandarin words, used by the next Mandarin request (other variants keep it unused).
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    // English phonemes in any variant (the front end prepared first).
    std::string phonemizeEnglish(const std::string& text);
    // The shared G2P models downloaded and loaded, the English lexicon fetched; once.
    void prepareEnglishFrontend();
    // Unloads the store and drops the English phonemizer.
    void cleanup();

    std::vector<std::uint8_t> synthesize(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
                                         float speed = KokoroAneConstants::defaultSpeed);
    KokoroAneSynthesisResult synthesizeDetailed(const std::string& text,
                                                const std::optional<std::string>& voice = std::nullopt,
                                                float speed = KokoroAneConstants::defaultSpeed);
    std::string phonemize(const std::string& text);
    KokoroAnePhonemizedText textToPhonemes(const std::string& text);
    std::vector<std::uint8_t> synthesizePhonemes(const std::string& phonemes,
                                                 const std::optional<std::string>& voice = std::nullopt,
                                                 float speed = KokoroAneConstants::defaultSpeed);
    // Never chunked: more than 510 scalars fail with phonemeSequenceTooLong.
    KokoroAneSynthesisResult synthesizeDetailedPhonemes(const std::string& phonemes,
                                                        const std::optional<std::string>& voice = std::nullopt,
                                                        float speed = KokoroAneConstants::defaultSpeed);
    // One model pass; every synthesis ends here.
    KokoroAneSynthesisResult synthesizePass(const std::string& phonemes, const std::optional<std::string>& normalizedText,
                                            const std::optional<std::string>& voice, float speed);
    // Never fails: without the lexicon (or the vocabulary) a reduced phonemizer, not kept.
    KokoroAneEnglishPhonemizer loadEnglishPhonemizer();

private:
    std::vector<std::uint8_t> wavBytes(const KokoroAneSynthesisResult& result) const;
    std::string englishRoute(const std::string& normalized);
    // The route of a variant other than english, and the warm-up of its front end.
    KokoroAnePhonemizedText languageRoute(const std::string& text);
    void prepareLanguageFrontend();

    const AppLogger logger_{"KokoroAneManager"};
    const std::shared_ptr<KokoroAneModelStore> store_;
    const KokoroAneVariant variant_;
    std::mutex mutex_;
    std::string defaultVoice_;
    std::optional<KokoroAneEnglishPhonemizer> englishPhonemizer_;
    std::unordered_map<std::string, std::string> englishCustomLexicon_;
    LexiconAssetCache englishLexiconCache_;
    bool englishFrontendReady_ = false;
};

}  // namespace velomir

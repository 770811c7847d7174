#pragma once
// The Lorimel engine's front door: English text (or a phoneme string in the vocabulary's
// alphabet) as 24 kHz mono float samples. Text is split into sentences; each is normalized,
// phonemized with the Kokoro English front end (the English lexicon and the shared G2P model),
// fixed up ("ɾ" read as "T", then "ʔ" as "t") and cut into chunks of at most 510 scalars, so no
// chunk spans two sentences. Chunk i is synthesized with the seed plus i and the chunks' audio
// is joined end to end. Phonemes given directly are only cut, never fixed up.
//
// initialize() loads the store, then prepares the front end once per manager (cleanup() drops
// the models and the phonemizer, not that readiness). The phonemizer is built on first use and
// kept once it holds the lexicon. Calls may overlap: state is guarded by one lock never held
// across a load, a download, the front end or a synthesis. Blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/Lorimel/LorimelModelStore.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class LorimelManager {
public:
    // No I/O; refused compute units are reported by initialize().
    explicit LorimelManager(LorimelVariant variant = LorimelVariant::int8,
                            std::optional<std::filesystem::path> directory = std::nullopt,
                            coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine);

    static constexpr int sampleRate() { return LorimelConstants::sampleRate; }

    // The store's load (its errors unchanged), then once: the shared G2P assets and model and the
    // English lexicon (the downloader's and the G2P model's errors unchanged).
    void initialize();
    // Both models loaded.
    bool isLoaded();

    // LorimelError::notInitialized before initialize() readied the front end (for a text with a
    // sentence) or without loaded models; inputProcessingFailed "no speakable phonemes in input"
    // when no chunk has a known phoneme. The front end's, the encoder's and the synthesizer's
    // errors pass on unchanged; no partial audio is returned.
    std::vector<float> synthesize(std::string_view text, std::uint64_t seed = 0,
                                  float speed = LorimelConstants::defaultSpeed);
    std::vector<float> synthesizePhonemes(std::string_view phonemes, std::uint64_t seed = 0,
                                          float speed = LorimelConstants::defaultSpeed);
    // The whole text's fixed-up phonemes (no sentence split, no chunks).
    std::string phonemize(std::string_view text);
    // Drops the models, the vocabulary and the phonemizer.
    void cleanup();

    // Phoneme strings of at most 510 scalars each, chunk i with seed + i (wrapping); chunks
    // without a known phoneme are skipped. Checks for cancellation before each chunk.
    std::vector<float> synthesizeChunks(const std::vector<std::string>& chunks, std::uint64_t seed, float speed);
    // The kept phonemizer, or one built now for the loaded vocabulary (without the lexicon, and
    // not kept, when that cannot be had). Never throws.
    KokoroAneEnglishPhonemizer resolveEnglishPhonemizer();

    // Sentences end at a line break, or at white space after ".", "!", "?" or "…" (the mark kept);
    // each is trimmed of spaces and tabs, empty ones dropped.
    static std::vector<std::string> splitSentences(std::string_view text);

private:
    std::string phonemizeSentence(std::string_view sentence);

    const AppLogger logger_{"LorimelManager"};
    LorimelModelStore store_;
    LexiconAssetCache englishLexiconCache_;
    std::mutex mutex_;
    std::optional<KokoroAneEnglishPhonemizer> englishPhonemizer_;
    bool englishFrontendReady_ = false;
};

}  // namespace velomir

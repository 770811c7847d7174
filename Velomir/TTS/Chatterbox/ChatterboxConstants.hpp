/*
 * Gathers compile-time figures in two structs, one for each engine, whose members are static and
 * need no object. Many figures hang together: model width is heads times head width, the vocoder's
 * frames are twice the flow's tokens, and the speech control ids start where the codebook ends. A
 * change to one therefore usually means changing its partners and the models that were built for
 * those shapes.
 */
#pragma once
// The Chatterbox engines' fixed figures: token ids, window and cache sizes, the flow and vocoder
// buckets and the sampling defaults, for the multilingual engine and for Nano. Plain data.
#include <array>
#include <cstdint>
#include <string_view>

namespace velomir {

struct ChatterboxConstants {
    static constexpr int sampleRate = 24000;
    // At 24000 samples a second this makes 50 mel frames a second, 20 ms each. The flow stage also
    // silences one such frame and fades in the next.
    static constexpr int samplesPerMelFrame = 480;
    static constexpr int prefillWindow = 256;
    static constexpr int cachePositions = 1024;
    // Equals headCount × headDim, 16 × 64 = 1024; the three have to change together.
    static constexpr int hiddenSize = 1024;
    static constexpr int layerCount = 30;
    static constexpr int headCount = 16;
    static constexpr int headDim = 64;
    // 2 (batch) × heads × cache positions × head width: the values of one layer's cache buffer.
    static constexpr std::int64_t valuesPerLayerCache = std::int64_t{2} * headCount * cachePositions * headDim;
    static constexpr int conditioningLength = 34;  // the loaded voice's row count is what counts
    static constexpr int textVocabularySize = 2454;
    static constexpr int startOfTextToken = 255;
    static constexpr int stopOfTextToken = 0;
    // The first id past the codebook: codes run from 0 to 6560, so 6561 and 6562 can never be
    // sounds.
    static constexpr int startOfSpeechToken = 6561;
    static constexpr int stopOfSpeechToken = 6562;
    static constexpr int speechCodebookSize = 6561;
    static constexpr int speechVocabularySize = 8194;
    // Counts the voice's prompt tokens as well as the generated ones, so a longer prompt leaves
    // less room for speech.
    static constexpr int flowTokenCapacity = 500;
    // Two frames for each of the 500 flow tokens; 1000 × 480 samples are 20 s of audio.
    static constexpr int vocoderFrames = 1000;
    static constexpr int vocoderHarmonics = 9;
    static constexpr float defaultCfgWeight = 0.5f;
    static constexpr float defaultTemperature = 0.8f;
    static constexpr float defaultRepetitionPenalty = 2.0f;
    static constexpr float defaultMinP = 0.05f;
    static constexpr float defaultTopP = 1.0f;
    static constexpr int maxNewTokens = 1000;
    // In ascending order, as the unsupported-language message lists them.
    static constexpr std::array<std::string_view, 18> supportedLanguages{
        "ar", "da", "de", "el", "en", "es", "fi", "fr", "hi", "it", "ms", "nl", "no", "pl", "pt", "sv", "sw", "tr"};
    // Shares no code with supportedLanguages. Moving one across means adjusting both array sizes:
    // too many entries do not compile, too few leave empty strings at the end.
    static constexpr std::array<std::string_view, 5> deferredLanguages{"zh", "ja", "he", "ko", "ru"};
    static constexpr std::string_view defaultLanguage = "en";
    static constexpr std::string_view defaultVoice = "default";
};

struct ChatterboxNanoConstants {
    static constexpr int sampleRate = 24000;
    static constexpr int samplesPerMelFrame = 480;
    static constexpr int prefillWindow = 512;
    static constexpr int cachePositions = 1536;
    static constexpr int hiddenSize = 768;
    static constexpr int layerCount = 12;
    static constexpr int headCount = 12;
    static constexpr int headDim = 64;
    static constexpr int textVocabularySize = 50276;
    static constexpr int startOfSpeechToken = 6561;
    static constexpr int stopOfSpeechToken = 6562;
    static constexpr int speechCodebookSize = 6561;
    // Just large enough for the ids up to stopOfSpeechToken, 6562.
    static constexpr int speechVocabularySize = 6563;
    static constexpr int silenceToken = 4299;
    // These tokens take flow room too: a standard bucket with a 34-token prompt has 500 - 34 - 3 =
    // 463 left for speech.
    static constexpr int silenceTokenCount = 3;
    static constexpr int flowTokenCapacity = 500;
    static constexpr int vocoderFrames = 1000;
    static constexpr int vocoderHarmonics = 9;
    static constexpr float defaultTemperature = 0.8f;
    static constexpr int defaultTopK = 1000;
    static constexpr float defaultTopP = 0.95f;
    static constexpr float defaultRepetitionPenalty = 1.2f;
    static constexpr int maxNewTokens = 1000;
    static constexpr std::string_view defaultVoice = "default";
};

}  // namespace velomir

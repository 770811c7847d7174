#pragma once
// The fixed numbers of the Cohere offline recognizer: its audio (16 kHz, 35 s per encoder call,
// windows every 30 s for longer clips), its decoder's geometry (8 layers of key and value caches
// [1, 8, 108, 128]), its mel front end, its control tokens and its fourteen languages.
#include "Velomir/Foundation/RawValues.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace velomir::CohereAsrConfig {

inline constexpr int sampleRate = 16000;
inline constexpr float maxAudioSeconds = 35.0f;
inline constexpr int maxSamples = 560000;
inline constexpr float overlapSeconds = 5.0f;
inline constexpr int strideSamples = 480000;  // maxAudioSeconds - overlapSeconds, in samples
inline constexpr int overlapSamples = 80000;
inline constexpr int vocabularySize = 16384;
inline constexpr int encoderHiddenSize = 1280;
inline constexpr int decoderHiddenSize = 1024;
inline constexpr int encoderLayers = 48;
inline constexpr int decoderLayers = 8;
inline constexpr int decoderHeads = 8;
inline constexpr int headDim = 128;
inline constexpr int maxSequenceLength = 108;  // cache positions, and the cap on decoder steps
inline constexpr int melBins = 128;
inline constexpr int featureFrames = 3500;  // maxAudioSeconds at 100 frames a second
inline constexpr int encoderFrameCapacity = 438;  // encoder frames of featureFrames

// The sizes follow from each other; a change to one that breaks another fails the build.
static_assert(maxSamples == static_cast<int>(maxAudioSeconds * sampleRate));
static_assert(overlapSamples == static_cast<int>(overlapSeconds * sampleRate));
static_assert(strideSamples == maxSamples - overlapSamples && strideSamples > 0);
static_assert(featureFrames == static_cast<int>(maxAudioSeconds * 100));
static_assert(decoderHeads * headDim == decoderHiddenSize);

namespace MelSettings {
inline constexpr int nFFT = 512;
inline constexpr int hopLength = 160;
inline constexpr int nMels = 128;
inline constexpr float fMin = 0.0f;
inline constexpr float fMax = 8000.0f;
inline constexpr float preemph = 0.97f;
}  // namespace MelSettings

namespace SpecialTokens {
// The twelve control tokens the recognizer knows, in the model's own order; their spellings are
// the vocabulary's.
inline constexpr std::array<std::int64_t, 12> all = {0, 1, 2, 3, 4, 7, 16, 5, 9, 11, 13, 13764};
inline constexpr std::int64_t endOfTextTokenId = 3;
// Ids below this never become text.
inline constexpr std::int64_t firstTextTokenId = 5;
}  // namespace SpecialTokens

enum class Language { english, french, german, spanish, italian, portuguese, dutch, polish, greek, arabic, japanese,
                      chinese, vietnamese, korean };

constexpr RawValueTable<Language, 14> rawValueTable(Language) {
    return {{{{Language::english, "en"}, {Language::french, "fr"}, {Language::german, "de"}, {Language::spanish, "es"},
              {Language::italian, "it"}, {Language::portuguese, "pt"}, {Language::dutch, "nl"}, {Language::polish, "pl"},
              {Language::greek, "el"}, {Language::arabic, "ar"}, {Language::japanese, "ja"}, {Language::chinese, "zh"},
              {Language::vietnamese, "vi"}, {Language::korean, "ko"}}}};
}

std::string_view displayName(Language language);
// The decoder's token of the language's tag.
std::int64_t tokenId(Language language);

// The task prompt every decode starts from: ten ids, the language's tag twice among them.
std::array<std::int64_t, 10> prompt(Language language);

}  // namespace velomir::CohereAsrConfig

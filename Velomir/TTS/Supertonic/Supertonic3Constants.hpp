#pragma once
// The Supertonic-3 synthesizer's fixed numbers: the model configuration's defaults, the voice
// tensors' sizes, the chunk limits and the language codes the text processor accepts.
#include <array>
#include <string_view>

namespace velomir::Supertonic3Constants {

inline constexpr int sampleRate = 44100;
inline constexpr int baseChunkSize = 512;
inline constexpr int chunkCompressFactor = 6;
inline constexpr int latentDim = 24;

// "style_ttl" is [1, 50, 256], "style_dp" [1, 8, 16].
inline constexpr int styleTtlTokens = 50;
inline constexpr int styleTtlDim = 256;
inline constexpr int styleDpTokens = 8;
inline constexpr int styleDpDim = 16;

// Lower bound of the speed divisor and of every predicted duration, in seconds.
inline constexpr float minimumDuration = 0.05f;

// Characters (grapheme clusters) per text chunk; the short limit for shortChunkLanguages.
inline constexpr int maxChunkLength = 70;
inline constexpr int maxChunkLengthShort = 57;

// Token positions of one text, language tags included.
inline constexpr int textTokens = 128;

inline constexpr std::array<std::string_view, 32> supportedLanguages{
    "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
    "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
inline constexpr std::array<std::string_view, 2> shortChunkLanguages{"ko", "ja"};

// Exact, case-sensitive membership.
bool isSupportedLanguage(std::string_view code);
// The chunk limit of a language: maxChunkLengthShort for "ko" and "ja", else maxChunkLength.
int maxChunkLengthFor(std::string_view language);

}  // namespace velomir::Supertonic3Constants

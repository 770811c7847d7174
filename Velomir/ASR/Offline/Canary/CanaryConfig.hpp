#pragma once
// The fixed sizes the Canary recognizer is built around: one window of 15 s of 16 kHz samples,
// windows every 12 s, 188 encoder frames of 1024 channels, up to 128 decoder positions, and the
// control tokens around the generated text.
#include <array>
#include <cstdint>

namespace velomir::CanaryConfig {

inline constexpr int sampleRate = 16000;
inline constexpr int maxSamples = 240000;  // one window; the preprocessor's input length
inline constexpr double overlapSeconds = 3.0;
inline constexpr int overlapSamples = 48000;  // windows start every maxSamples - overlapSamples
inline constexpr int melBins = 128;
inline constexpr int melFrames = 1501;  // maxSamples / 160 + 1
inline constexpr int hiddenSize = 1024;
inline constexpr int encoderFrames = 188;     // the encoder grid and its mask; the fallback length
inline constexpr int maxDecoderLength = 128;  // when the decoder declares no "input_ids" shape
inline constexpr int vocabularySize = 16384;
inline constexpr std::int64_t endOfTextTokenId = 3;
// Two further control tokens of the vocabulary, published beside the end token; nothing here
// reads them.
inline constexpr std::array<std::int64_t, 2> otherControlTokenIds = {2, 4};

// The sizes follow from each other; a change to one that breaks another fails the build.
static_assert(melFrames == maxSamples / 160 + 1);
static_assert(overlapSamples == static_cast<int>(overlapSeconds * sampleRate));
static_assert(overlapSamples > 0 && overlapSamples < maxSamples);
static_assert(endOfTextTokenId >= 0 && endOfTextTokenId < vocabularySize);

// The control tokens written before the generated text in every window.
inline constexpr std::array<std::int32_t, 10> defaultPrompt = {16053, 7, 4, 16, 64, 64, 5, 9, 11, 13};

}  // namespace velomir::CanaryConfig

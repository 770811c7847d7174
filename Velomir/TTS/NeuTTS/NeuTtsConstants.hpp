#pragma once
// The NeuTTS-2E engine's fixed values: 24 kHz output, 480 samples per codec code, a prefill
// window of 768 prompt tokens, a key/value cache of 2048 positions (28 layers of 4 heads of 128
// values), four reference voices and seven emotion words.
#include <array>
#include <cstddef>
#include <string_view>

namespace velomir::NeuTtsConstants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerCode = 480;
inline constexpr int codebookSize = 65536;
inline constexpr int prefillLength = 768;
inline constexpr int maxContext = 2048;
inline constexpr int maxCodecCodes = 2000;
inline constexpr float defaultTemperature = 1.0f;
inline constexpr int defaultTopK = 50;
inline constexpr int minSpeechTokens = 50;
inline constexpr std::array<std::string_view, 4> speakers{"vexa", "tarno", "lumin", "orbek"};
inline constexpr std::array<std::string_view, 7> emotions{"angry", "disgusted", "fearful",  "happy",
                                                          "neutral", "sad",     "surprised"};
inline constexpr std::string_view defaultSpeaker = "vexa";
inline constexpr std::string_view defaultEmotion = "neutral";
inline constexpr int numLayers = 28;
inline constexpr int numKvHeads = 4;
inline constexpr int headDim = 128;
inline constexpr std::size_t valuesPerLayer = std::size_t{numKvHeads} * maxContext * headDim;

}  // namespace velomir::NeuTtsConstants

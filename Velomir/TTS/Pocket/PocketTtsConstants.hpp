#pragma once
// The Pocket synthesizer's fixed quantities, published for callers. The engine's parts use the
// same numbers where they need them; the two 1024 and the two 512 values are separate names
// because they stand for different things that happen to be equal.
#include <string_view>

namespace velomir::PocketTtsConstants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 1920;  // one codec frame, 80 ms
inline constexpr int latentDim = 32;          // a latent frame and the BOS embedding
inline constexpr int modelDim = 1024;         // one conditioning row: a voice frame or a text token
inline constexpr int textVocabularySize = 4001;
inline constexpr int textEmbeddingDim = 1024;  // one row of the text embedding table
inline constexpr int shortTextPadSpaces = 8;
inline constexpr int maxPrefillTokens = 256;
inline constexpr float defaultTemperature = 0.7f;
inline constexpr float eosLogitThreshold = -4.0f;
inline constexpr int shortTextFramesAfterEos = 3;
inline constexpr int framesAfterEos = 1;
inline constexpr int extraTailFrames = 2;
inline constexpr int shortTextWordLimit = 5;  // fewer words than this make a short chunk
inline constexpr int chunkTargetTokens = 50;
inline constexpr int kvCacheCapacity = 512;
inline constexpr int sessionMaxTokensPerChunk = 512;
inline constexpr std::string_view defaultVoice = "alba";
inline constexpr int maxVoiceFrames = 125;
inline constexpr std::string_view modelsFolderName = "Models";

}  // namespace velomir::PocketTtsConstants

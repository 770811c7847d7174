#pragma once
// The fixed sizes the Paraformer recognizer is built around: 560 features per 60 ms encoder
// frame, 512-value encoder rows and token embeddings, encoder inputs padded to a few lengths, at
// most 512 frames (30.72 s) and 128 tokens per clip, and the continuous integrate-and-fire
// thresholds that turn frame weights into tokens.
#include <array>
#include <cstdint>

namespace velomir::ParaformerConfig {

inline constexpr int featureDim = 560;
inline constexpr int encoderDim = 512;
inline constexpr std::array<int, 5> frameBuckets = {128, 256, 512, 1024, 1800};
inline constexpr int maxFrames = 512;  // frames kept of a clip; the decoder's "enc" rows
inline constexpr int maxTokens = 128;  // tokens decoded at most; the decoder's "ac" rows
inline constexpr std::int64_t blankId = 0;
inline constexpr std::int64_t sosId = 1;
inline constexpr std::int64_t eosId = 2;
inline constexpr std::int64_t firstTextId = 3;  // ids below never produce text
inline constexpr float cifThreshold = 1.0f;
inline constexpr float cifTailThreshold = 0.45f;  // the weight of the zero frame after the last
inline constexpr int sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;

// The sizes follow from each other; a change to one that breaks another fails the build.
static_assert(blankId < sosId && sosId < eosId && eosId < firstTextId);
static_assert(maxFrames <= frameBuckets.back() && maxTokens > 0);
static_assert(cifTailThreshold > 0 && cifTailThreshold < cifThreshold);

// The first bucket not smaller than `frames`; 1800 past them all.
constexpr int bucket(std::int64_t frames) {
    for (int length : frameBuckets)
        if (frames <= length) return length;
    return frameBuckets.back();
}

}  // namespace velomir::ParaformerConfig

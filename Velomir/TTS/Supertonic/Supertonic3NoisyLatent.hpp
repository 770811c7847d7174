#pragma once
// The Gaussian latent the vector estimator starts from, and the mask of the frames each item's
// audio fills, sized from the predicted durations and the model configuration:
//   chunk size = baseChunkSize × chunkCompressFactor samples (3072 by default) per latent frame,
//   channels = latentDim × chunkCompressFactor (144), frames of an item = ⌈⌊duration × rate⌋ /
//   chunk size⌉ (products in 32-bit float, truncated), latent length = the longest item's frames.
// Noise is laid out [item][channel][frame], each value sqrt(−2 ln max(u1, 0.0001)) ×
// cos(6.283185 u2) of two 24-bit uniforms u1 then u2, and 0 past the item's own frames.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velomir {

struct Supertonic3NoisyLatent {
    std::vector<float> noise;
    std::vector<float> mask;  // [item][frame]: 1 on the item's frames, 0 after
    std::int64_t batchSize = 0;
    std::int64_t channels = 0;
    std::int64_t latentLength = 0;
};

// 24 uniformly random bits per call (the low 24 bits of the result).
using Supertonic3RandomBits = std::function<std::uint32_t()>;

// The system's random source, unseeded: a generator seeded once from std::random_device.
Supertonic3RandomBits systemRandomBits();
// The same sequence for the same seed (SplitMix64's top 24 bits), for reproducible runs.
Supertonic3RandomBits seededRandomBits(std::uint64_t seed);

// Throws Supertonic3Error.inferenceFailed, stage "noisy_latent", for a duration that is negative
// or not finite, a configuration size that is not positive, or sizes past the 32-bit range.
Supertonic3NoisyLatent makeNoisyLatent(std::span<const float> durations, int sampleRate, int baseChunkSize,
                                       int chunkCompressFactor, int latentDim, const Supertonic3RandomBits& random);

// lengths.size() rows of latentLength: 1 on the first min(length, latentLength) of each row.
std::vector<float> makeLatentMask(std::span<const std::int64_t> lengths, std::int64_t latentLength);

}  // namespace velomir

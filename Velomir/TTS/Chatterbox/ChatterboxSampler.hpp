#pragma once
// The multilingual engine's random draws and token sampler. One SplitMix64 per request, seeded
// with the request's seed, feeds everything in a fixed order: one uniform per drawn token, then
// the flow noise, the vocoder phases and the vocoder noise. Uniforms are the generator's top 53
// bits; a normal value is the cosine branch of Box-Muller over two uniforms (u1 kept above
// 1e-12), computed in double and stored as a float.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <span>
#include <vector>

namespace velomir {

namespace ChatterboxRandom {
double uniform(SplitMix64& random);
float normal(SplitMix64& random);
}  // namespace ChatterboxRandom

struct ChatterboxSamplingSettings {
    float temperature = 0.8f;
    float repetitionPenalty = 2.0f;
    float minP = 0.05f;
    float topP = 1.0f;
};

// Draws one token from `logits` (rewritten in place): repetition penalty over the distinct
// history tokens, temperature, softmax, min-p, nucleus (only when topP < 1), then one uniform
// walked down the probabilities in index order. Never fails.
int sampleToken(std::vector<float>& logits, std::span<const int> history, SplitMix64& random,
                const ChatterboxSamplingSettings& settings);

}  // namespace velomir

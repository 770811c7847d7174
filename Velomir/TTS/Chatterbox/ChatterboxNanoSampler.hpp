#pragma once
// Nano's token sampler, over the Chatterbox random draws (ChatterboxRandom: one uniform per
// drawn token). Its steps, in this order: temperature (only above 0 and not 1), top-k (every
// logit below the k-th largest cut to −∞, ties kept), nucleus (only when topP < 1: the most
// probable entries up to the one that brings the mass to topP kept, the rest −∞), repetition
// penalty on the distinct history tokens that survived the cuts, then one uniform walked down
// the softmax weights in index order. Never fails.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <span>
#include <vector>

namespace velomir {

struct ChatterboxNanoSamplingSettings {
    int topK = 1000;
    float temperature = 0.8f;
    float topP = 0.95f;
    float repetitionPenalty = 1.2f;
};

// The four shaping steps alone, rewriting `logits` in place (the sampler's steps 1 to 4).
void shapeNanoLogits(std::vector<float>& logits, std::span<const int> history,
                     const ChatterboxNanoSamplingSettings& settings);

// Shapes `logits` and draws one token index from them.
int sampleNanoToken(std::vector<float>& logits, std::span<const int> history, SplitMix64& random,
                    const ChatterboxNanoSamplingSettings& settings);

}  // namespace velomir

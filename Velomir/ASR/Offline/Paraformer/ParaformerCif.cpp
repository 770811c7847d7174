/*
 * Turns per-frame weights into token embeddings, and finds where a running sum of weights fires.
 * Both functions carry the surplus past 1 into the next step and fire at most once per step. Only
 * cifIntegrate adds a closing tail step; firePositions drops whatever sum is left at the end.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerCif.hpp"

#include "Velomir/ASR/Offline/Paraformer/ParaformerConfig.hpp"

#include <stdexcept>

namespace velomir {

FloatRows cifIntegrate(const FloatRows& frames, std::span<const float> alphas) {
    const std::size_t T = frames.size();
    // Without frames the width still has to be known for the zero tail, which is then the only
    // step and stays below the threshold.
    const std::size_t D = frames.empty() ? std::size_t(ParaformerConfig::encoderDim) : frames.front().size();
    if (alphas.size() < T) throw std::invalid_argument("integrate-and-fire needs a weight per frame");
    for (const auto& frame : frames)
        if (frame.size() < D) throw std::invalid_argument("integrate-and-fire needs frames of equal length");

    const std::vector<float> tail(D, 0.0f);
    std::vector<float> accumulated(D, 0.0f);
    float weight = 0.0f;
    FloatRows embeddings;
    // One step more than there are frames: at t = T the zero tail adds weight but no content.
    for (std::size_t t = 0; t <= T; ++t) {
        const float w = t < T ? alphas[t] : ParaformerConfig::cifTailThreshold;
        const float* x = t < T ? frames[t].data() : tail.data();
        weight += w;
        if (weight < ParaformerConfig::cifThreshold) {
            for (std::size_t d = 0; d < D; ++d) accumulated[d] += w * x[d];
            continue;
        }
        const float remainder = weight - 1.0f;
        // The share of this frame that brings the sum to exactly 1. With weights 0.7 and 0.5 the
        // sum is 1.2, the remainder 0.2, and 0.3 of the second frame completes the token.
        const float completing = w - remainder;
        for (std::size_t d = 0; d < D; ++d) accumulated[d] += completing * x[d];
        embeddings.push_back(accumulated);
        // Assigned, not added: the finished token's content is replaced by this frame's surplus
        // share, keeping the accumulated row in step with the weight.
        for (std::size_t d = 0; d < D; ++d) accumulated[d] = remainder * x[d];
        weight = remainder;
    }
    return embeddings;
}

std::vector<std::size_t> firePositions(std::span<const float> alphas, float threshold) {
    std::vector<std::size_t> fires;
    float sum = 0.0f;
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        sum += alphas[i];
        if (sum >= threshold) {
            fires.push_back(i);
            sum -= 1.0f;
        }
    }
    return fires;
}

}  // namespace velomir

#pragma once
// Continuous integrate-and-fire: the Paraformer recognizer's step from encoder frames and one
// weight per frame to one embedding per token. Weights are summed frame by frame; each time the
// sum reaches 1 a token is emitted, made of the frames weighted by the share of each that went
// into it, and the part of the weight past 1 starts the next token. A zero frame of weight 0.45
// after the last decides whether the last partial token is emitted.
#include <cstddef>
#include <span>
#include <vector>

namespace velomir {

using FloatRows = std::vector<std::vector<float>>;

// The token embeddings in order, each as long as the first frame (512 without frames).
// std::invalid_argument when a frame is shorter than the first or fewer weights than frames
// are given.
FloatRows cifIntegrate(const FloatRows& frames, std::span<const float> alphas);

// The indices at which a running sum of the weights reaches `threshold`; each firing takes 1
// (not the threshold) off the sum.
std::vector<std::size_t> firePositions(std::span<const float> alphas, float threshold);

}  // namespace velomir

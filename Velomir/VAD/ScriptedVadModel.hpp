#pragma once
// A voice-activity model made in code with the real model's features and shapes: the speech
// probability of each chunk comes from a function of the chunk's 4096 samples, the hidden state
// counts the calls of a stream, and the cell state echoes the 64 context samples it was given.
// Used where exact, scripted probabilities matter (tests, benchmarks, demos without a bundle).
#include <functional>
#include <memory>
#include <span>

namespace coreml {
class MLModel;
}

namespace velomir {

using ChunkScore = std::function<float(std::span<const float> chunk)>;

// The default score reads the chunk's first sample as the probability.
std::shared_ptr<coreml::MLModel> makeScriptedVadModel(ChunkScore score = {});

}  // namespace velomir

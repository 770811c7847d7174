#pragma once
// The last two stages of a multilingual request: the flow model turns the voice's prompt tokens
// and the generated speech tokens into an 80-channel mel spectrogram (500-token, 1000-frame
// bucket), the HiFT vocoder turns the generated part into 24 kHz samples (480 a frame), whose
// first 480 are silenced and the next 480 faded in. Both take their noise from the request's
// random source: flow noise, then the eight vocoder phases, then 9 × 480,000 vocoder noise values.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

struct ChatterboxModels;

namespace ChatterboxFlowStage {

// The flow's "mel" output for the speech tokens (1 ≤ S, P + S ≤ 500).
std::shared_ptr<coreml::MLMultiArray> runFlow(const ChatterboxModels& models, const std::vector<int>& speechTokens,
                                              SplitMix64& random);

// The trimmed, faded samples of `frames` (2 S) generated mel frames.
std::vector<float> runVocoder(const ChatterboxModels& models, const coreml::MLMultiArray& mel, int frames,
                              SplitMix64& random);

// Fills `noise` with standard normal draws in order: the vocoder's noise input.
void fillNormalNoise(float* noise, std::size_t count, SplitMix64& random);

}  // namespace ChatterboxFlowStage
}  // namespace velomir

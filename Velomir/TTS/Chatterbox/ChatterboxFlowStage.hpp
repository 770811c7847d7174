#pragma once
// The last two stages of a Chatterbox request (both engines): the flow model turns the voice's
// prompt tokens and the generated speech tokens into an 80-channel mel spectrogram of the
// bucket's fixed size (N tokens, T = 2 N frames: 500/1000, or Nano's extended 1000/2000), the
// HiFT vocoder turns the generated part into 24 kHz samples (480 a frame), whose first 480 are
// silenced and the next 480 faded in. Both take their noise from the request's random source:
// flow noise, then the eight vocoder phases, then 9 × 480 T vocoder noise values.
#include "Velomir/Foundation/SplitMix64.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

namespace ChatterboxFlowStage {

// The two models of one flow bucket and the voice whose prompt leads every flow input.
struct Bucket {
    const coreml::MLModel& flow;
    const coreml::MLModel& vocoder;
    const ChatterboxTables::Voice& voice;
    int tokenWindow = 0;  // N
    int melFrames = 0;    // T
};

// The flow's "mel" output for the speech tokens (1 ≤ S, P + S ≤ N).
std::shared_ptr<coreml::MLMultiArray> runFlow(const Bucket& bucket, const std::vector<int>& speechTokens,
                                              SplitMix64& random);

// The trimmed, faded samples of `frames` (2 S) generated mel frames.
std::vector<float> runVocoder(const Bucket& bucket, const coreml::MLMultiArray& mel, int frames, SplitMix64& random);

// Fills `noise` with standard normal draws in order: the vocoder's noise input.
void fillNormalNoise(float* noise, std::size_t count, SplitMix64& random);

}  // namespace ChatterboxFlowStage
}  // namespace velomir

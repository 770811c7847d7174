#pragma once
// The frame loop every Pocket path shares: steps within a budget (the cache's room or the text's
// frame cap, the smaller), the end of speech (a logit above −4; NaN never is) followed by its
// tail of frames-after-EOS + 2 steps, and the failure when the cache bounded the budget before
// the speech ended; and the seeded Gaussian noise of a generation step.
#include "Velomir/TTS/Pocket/SeededRNG.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir::PocketTtsSynthesizer {

class FrameSink;

struct StepPlan {
    std::int64_t conditioningEnd = 0;  // the cache position after the voice and the text
    std::int64_t room = 0;             // max(512 − conditioningEnd, 0)
    std::int64_t budget = 0;           // min(room, maxFrames of the chunk's text as cut)
    int tail = 0;                      // frames-after-EOS + 2
};

StepPlan planSteps(std::int64_t conditioningEnd, std::string_view chunkText, int framesAfterEos);

struct StepLoop {
    // Runs the path's step model for step `index`; answers the end-of-speech logit.
    std::function<float(int index)> step;
    // Decodes step `index` into a frame and yields it.
    std::function<void(int index)> emit;
    // Logs the end of speech first seen at `index`.
    std::function<void(int index)> endOfSpeech;
};

// Steps 0, 1, … until the tail after the end of speech, the budget, or the sink's cancellation
// (no failure then). Throws processingFailed "PocketTTS generation exhausted the KV cache
// before completing the text: ..." when the cache's room set the budget (a tie with the frame
// cap included) and the speech had not ended within it with its tail.
void runStepLoop(const StepPlan& plan, const FrameSink& sink, const StepLoop& loop);

// 32 Gaussian values of variance `temperature` (64 draws of 2^24 + 1 levels; taken even at
// temperature 0).
std::array<float, 32> drawNoise(SeededRNG& rng, float temperature);

// The fused flow decoder on the first 1024 transformer values and fresh noise: 32 latent
// values from "latent_final" (or the model's one output). Blocks.
std::vector<float> runFlowDecoder(const coreml::MLMultiArray& transformerOut, const coreml::MLModel& model,
                                  SeededRNG& rng, float temperature);

}  // namespace velomir::PocketTtsSynthesizer

/*
 * Bounds and drives a chunk's generation loop, and supplies the sampling half of a step. planSteps
 * turns the cache position into a budget that runStepLoop consumes, calling step before emit for
 * each index so that emit can use what step just produced. Cancellation is polled before each step
 * and once more after the loop. runFlowDecoder draws its noise from the caller's generator, so the
 * order of calls fixes the noise a given seed yields.
 */
#include "Velomir/TTS/Pocket/PocketTtsStepLoop.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/Foundation/Audio/SignalConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velomir::PocketTtsSynthesizer {

namespace {

constexpr std::int64_t kCapacity = 512;
constexpr float kEndOfSpeechThreshold = -4.0f;
// Added to u1 so that a draw of 0 still gives log a finite result; a nonzero draw is at least
// 2^-24 and is left unchanged by the sum.
constexpr float kSmallestFloat = 1.401298e-45f;
constexpr std::uint64_t kLevels = (1u << 24) + 1;
// Dropping low words under this remainder leaves exactly 255 of the 2^32 inputs for each level, so
// no level is favoured; about one draw in 256 is repeated.
constexpr std::uint64_t kRejectBelow = (std::uint64_t{1} << 32) % kLevels;  // 16776961

// A uniform value k / 2^24, k in 0 ... 2^24 (Lemire's bounded draw over 32 bits).
float uniformDraw(SeededRNG& rng) {
    std::uint64_t product;
    do {
        product = (rng.next() & 0xFFFF'FFFFu) * kLevels;
    } while ((product & 0xFFFF'FFFFu) < kRejectBelow);
    return static_cast<float>(product >> 32) / 16777216.0f;
}

}  // namespace

StepPlan planSteps(std::int64_t conditioningEnd, std::string_view chunkText, int framesAfterEos) {
    StepPlan plan;
    plan.conditioningEnd = conditioningEnd;
    plan.room = std::max<std::int64_t>(kCapacity - conditioningEnd, 0);
    plan.budget = std::min<std::int64_t>(plan.room, maxFrames(chunkText));
    plan.tail = framesAfterEos + 2;
    return plan;
}

void runStepLoop(const StepPlan& plan, const FrameSink& sink, const StepLoop& loop) {
    std::optional<std::int64_t> eosStep;
    for (std::int64_t step = 0; step < plan.budget; ++step) {
        if (sink.isCancelled()) return;
        const float logit = loop.step(static_cast<int>(step));
        if (logit > kEndOfSpeechThreshold && !eosStep) {
            eosStep = step;
            loop.endOfSpeech(static_cast<int>(step));
        }
        // With the end of speech at step 40 and a tail of 3, steps 40 to 42 are emitted; step 43
        // still runs the model, then leaves before emit.
        if (eosStep && step >= *eosStep + plan.tail) break;
        loop.emit(static_cast<int>(step));
    }
    if (sink.isCancelled()) return;
    // With room 100 and a tail of 5, an end at step 95 just completes (frames 95 to 99), while one
    // at 96 throws, after its frames have already been emitted.
    if (plan.budget == plan.room && (!eosStep || plan.room < *eosStep + plan.tail))
        throw PocketTTSError::processingFailed(
            "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position " +
            std::to_string(plan.conditioningEnd) + ", capacity " + std::to_string(kCapacity));
}

std::array<float, 32> drawNoise(SeededRNG& rng, float temperature) {
    std::array<float, 32> noise{};
    const float scale = std::sqrt(temperature);
    for (auto& value : noise) {
        // Box-Muller with the cosine half only, so two draws go to each value, u1 first; swapping
        // them would change the noise a seed gives.
        const float u1 = uniformDraw(rng) + kSmallestFloat;
        const float u2 = uniformDraw(rng);
        value = scale * (std::sqrt(std::log(u1) * -2.0f) * std::cos(u2 * kTwoPiSingle));
    }
    return noise;
}

std::vector<float> runFlowDecoder(const coreml::MLMultiArray& transformerOut, const coreml::MLModel& model,
                                  SeededRNG& rng, float temperature) {
    const auto noise = drawNoise(rng, temperature);
    auto latentInit = coreml::MLMultiArray::make({1, 32}, coreml::MLMultiArrayDataType::float32);
    std::copy(noise.begin(), noise.end(), latentInit->data<float>());
    FeatureInputs inputs{{"transformer_out", coreml::MLFeatureValue(rowArray(transformerOut, 1024))},
                         {"latent_init", coreml::MLFeatureValue(latentInit)}};
    const auto outputs = model.asyncPrediction(coreml::MLDictionaryFeatureProvider(inputs));
    const auto names = outputs->featureNames();
    std::string name = "latent_final";
    if (std::find(names.begin(), names.end(), name) == names.end()) name = names.empty() ? "" : *names.begin();
    const auto value = outputs->featureValue(name);
    const auto array = value ? value->multiArrayValue() : nullptr;
    if (!array) throw PocketTTSError::processingFailed("Missing fused flow decoder latent_final output");
    return readFloats(*array, 32);
}

}  // namespace velomir::PocketTtsSynthesizer

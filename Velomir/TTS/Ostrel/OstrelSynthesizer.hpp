#pragma once
// One chunk of Ostrel token ids (blanks already interspersed) to audio. The encoder reads the
// ids padded to 512 with a mask:
//
//   encoder.mlmodelc   "tokens" int32 [1, 512], "x_mask" fp32 [1, 1, 512]
//                      -> "m_p", "logs_p" (C × 512 values, channel-major: channel k of token j
//                         at k × 512 + j), "logw" (one log duration in frames per token)
//   synthesizer_f<B>   "z_p" fp32 [1, C, B] (channel k of frame f at k × B + f), "y_mask" fp32
//                      [1, 1, B] -> "audio" (256 samples a frame at 24 kHz, any shape)
//
// Token j lasts ceil(e^logw_j / speed) frames (none when that is not positive); the chunk's T
// frames go to the smallest bucket B ≥ T, each frame's channels drawn as
// m_p + noiseScale × ε × e^logs_p from the seed's noise (frame by frame, channel by channel),
// the frames after T left 0. The audio is cut to T × 256 samples, faded in and out over 5 ms
// (half the chunk when it is shorter than 10 ms) and clamped to [-1, 1]. Outputs may be half,
// single or double floats in any strided layout. Holds no state of its own: calls may overlap.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/TTS/Ostrel/OstrelConstants.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLModel;
}  // namespace coreml

namespace velomir {

class OstrelModelStore;

class OstrelSynthesizer {
public:
    OstrelSynthesizer(std::shared_ptr<OstrelModelStore> store, OstrelVariant variant);

    // The chunk's samples. Throws OstrelError: inputProcessingFailed "token count <n> out of range
    // (1...512)", "speed must be > 0, got <speed>" (0 or not finite), "predicted zero total
    // duration" (a negative speed among the causes); durationOverflow above 2048 frames;
    // notInitialized without an encoder; predictionFailed; the store's bucket errors.
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds, std::uint64_t seed, float noiseScale,
                                  float speed) const;

    // Frames per token: max(0, ceil((1 / speed) × e^logw_j)) in float, a value that is not a
    // number counting 0.
    static std::vector<long long> frameDurations(std::span<const float> logw, float speed);
    // The "z_p" values, C × B, for priors of C × 512 values and the tokens' durations (their sum
    // at most B).
    static std::vector<float> sampleLatents(std::span<const float> means, std::span<const float> logScales,
                                            std::span<const long long> durations, int channels, int bucketFrames,
                                            std::uint64_t seed, float noiseScale);

    static std::shared_ptr<coreml::MLMultiArray> makeInt32Array(std::span<const std::int32_t> values,
                                                                const coreml::MLShape& shape);
    static std::shared_ptr<coreml::MLMultiArray> makeFloatArray(std::span<const float> values,
                                                                const coreml::MLShape& shape);
    // The model's outputs for the named arrays; any failure is predictionFailed with its text.
    static std::shared_ptr<coreml::MLFeatureProvider> predict(
        const coreml::MLModel& model, const std::map<std::string, std::shared_ptr<coreml::MLMultiArray>>& inputs);
    // Every value of the named output in row-major order, read through its strides. predictionFailed
    // "missing output '<name>'" when it is absent or holds fewer than `minimumCount` values,
    // "unsupported dtype for '<name>'" unless it holds half, single or double floats.
    static std::vector<float> readFloats(const coreml::MLFeatureProvider& outputs, const std::string& name,
                                         std::size_t minimumCount = 0);
    // Samples 0 to L - 1 and their mirror images at the end scaled by i / L, L = 120, or N / 2 for
    // N < 240 samples; nothing for N < 2.
    static void applyEdgeFade(std::span<float> samples);

private:
    std::shared_ptr<OstrelModelStore> store_;
    OstrelVariant variant_;
};

}  // namespace velomir

#pragma once
// One chunk of Lorimel token ids (the pads included) as 24 kHz audio, through the engine's two
// models. The text model ("input_ids" int32 [1, T]) predicts per token a duration in frames
// ("duration", 1 × T) and two channel-major feature rows ("d", 224 × T; "asr_tok", 512 × T). The
// durations, divided by the speed, round to whole frames (ties to even, at least 1 each); the
// features are repeated for their tokens' frames into "en" [1, 224, F] and "asr" [1, 512, F]; the
// acoustic model reads them with standard Gaussian noise ("noise" [1, 1, 600 F], the shared
// paired noise with the factor 6.283185) and gives 600 samples a frame ("audio", 1 × 600 F),
// returned as it comes. Outputs are read through their strides, so padded arrays read right.
// Stateless; any thread. Blocks.
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir::LorimelSynthesizer {

// Refuses (LorimelError) before any prediction: fewer than 3 or more than 512 ids
// (inputProcessingFailed "token count T out of range (3...512)"), then a speed that is not a
// finite number above 0 ("speed must be > 0, got <speed>"). Then: a failed prediction, a missing,
// non-float32 or misshapen output, a duration that is not finite or whose frames leave the 64-bit
// range (predictionFailed "output 'duration' is not finite"), and frames above 4000
// (durationOverflow). Multi-array creation errors pass on unchanged.
std::vector<float> synthesizeChunk(std::span<const std::int32_t> ids, std::uint64_t seed,
                                   const coreml::MLModel& textModel, const coreml::MLModel& acousticModel,
                                   float speed);

// The model's outputs for inputs by feature name; a failure becomes predictionFailed with its text.
std::shared_ptr<coreml::MLFeatureProvider> predict(const coreml::MLModel& model,
                                                   const std::map<std::string, std::shared_ptr<coreml::MLMultiArray>>& inputs);

// rows × cols floats of the output `name`, row after row. The output must be float32, its last
// dimension cols and its element count rows × cols ("missing output 'n'", "output 'n' is not
// float32", "output 'n' has shape [..], expected rows×cols").
std::vector<float> readFloatOutput(const coreml::MLFeatureProvider& outputs, const std::string& name, std::int64_t rows,
                                   std::int64_t cols);

// Each duration / speed rounded to the nearest whole number (ties to even), at least 1.
// predictionFailed when a quotient is not finite or leaves the 64-bit range.
std::vector<std::int64_t> framesForDurations(std::span<const float> durations, float speed);

// `values` (channels rows of one value per token) with each token's value repeated for its frames.
std::vector<float> expandByDurations(std::span<const float> values, std::int64_t channels,
                                     std::span<const std::int64_t> frames);

// New arrays of `shape` holding `values` in order (their count is the shape's product).
std::shared_ptr<coreml::MLMultiArray> makeFloatArray(std::span<const float> values, const coreml::MLShape& shape);
std::shared_ptr<coreml::MLMultiArray> makeInt32Array(std::span<const std::int32_t> values, const coreml::MLShape& shape);

}  // namespace velomir::LorimelSynthesizer

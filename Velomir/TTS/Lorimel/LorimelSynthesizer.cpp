/*
 * Turns one chunk of token ids into samples by running a text model, stretching its per-token
 * features to frames and feeding them to an acoustic model. synthesizeChunk drives the other
 * functions: it checks ids and speed, reads the text model's outputs into dense row-by-row
 * vectors, fixes the frame counts, and then expands both feature sets with those same counts, so
 * that they stay aligned frame by frame. The frame total is bounded before the large buffers are
 * built. No state is kept between calls.
 */
#include "Velomir/TTS/Lorimel/LorimelSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <numeric>

namespace velomir::LorimelSynthesizer {

namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace LC = LorimelConstants;

// The limit on ids takes its value from the channel count, so changing that constant moves the
// accepted token range as well.
constexpr std::int64_t maxTokens = LC::asrChannels;

// to_chars without a format gives the shortest text that reads back as the same float, so the
// error texts say "-1.5" and "0" where std::to_string would pad with zeros.
std::string decimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

// The values are copied as raw bytes, so T and `type` must name the same element type; the two
// wrappers below keep them paired.
template <typename T>
std::shared_ptr<MLMultiArray> filledArray(std::span<const T> values, const coreml::MLShape& shape,
                                          MLMultiArrayDataType type) {
    const auto count = std::accumulate(shape.begin(), shape.end(), std::int64_t{1}, std::multiplies<>());
    // Checked before the copy: with more values than elements memcpy would write past the array,
    // with fewer it would leave a tail unset.
    if (count != std::int64_t(values.size()))
        throw std::invalid_argument(std::to_string(values.size()) + " values for the shape " + coreml::shapeText(shape));
    auto array = MLMultiArray::make(shape, type);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) std::memcpy(array->template data<T>(), values.data(), values.size_bytes());
    return array;
}

}  // namespace

std::shared_ptr<MLMultiArray> makeFloatArray(std::span<const float> values, const coreml::MLShape& shape) {
    return filledArray(values, shape, MLMultiArrayDataType::float32);
}

std::shared_ptr<MLMultiArray> makeInt32Array(std::span<const std::int32_t> values, const coreml::MLShape& shape) {
    return filledArray(values, shape, MLMultiArrayDataType::int32);
}

std::shared_ptr<coreml::MLFeatureProvider> predict(const coreml::MLModel& model,
                                                   const std::map<std::string, std::shared_ptr<MLMultiArray>>& inputs) {
    // Building the features is inside the try as well. The arrays themselves are made by the
    // caller beforehand, which is why their creation errors are not turned into predictionFailed.
    try {
        std::map<std::string, coreml::MLFeatureValue> features;
        for (const auto& [name, array] : inputs) features.emplace(name, coreml::MLFeatureValue(array));
        return model.prediction(coreml::MLDictionaryFeatureProvider(std::move(features)));
    } catch (const std::exception& error) {
        throw LorimelError::predictionFailed(error.what());
    }
}

std::vector<float> readFloatOutput(const coreml::MLFeatureProvider& outputs, const std::string& name, std::int64_t rows,
                                   std::int64_t cols) {
    const auto array = multiArrayOutput(outputs, name);
    if (!array) throw LorimelError::predictionFailed("missing output '" + name + "'");
    if (array->dataType() != MLMultiArrayDataType::float32)
        throw LorimelError::predictionFailed("output '" + name + "' is not float32");
    const auto& shape = array->shape();
    // The empty test must come first, as back() on an empty shape is undefined. Leading dimensions
    // are free as long as the count fits: [224, 4] and [1, 224, 4] both pass for 224 × 4.
    if (shape.empty() || shape.back() != cols || array->count() != std::size_t(rows * cols))
        throw LorimelError::predictionFailed("output '" + name + "' has shape " + coreml::shapeText(shape) + ", expected " +
                                             std::to_string(rows) + "×" + std::to_string(cols));
    std::vector<float> result(std::size_t(rows * cols));
    const float* data = array->data<float>();
    const auto rank = shape.size();
    // [1, ..., 1, rows, cols] (or [cols]): one strided pass; any other layout by logical index.
    if (rank == 1 || shape[rank - 2] == rows) {
        const auto s1 = array->strides()[rank - 1];
        // With rank 1 the checks above leave a single row, so j stays 0 and the row stride does
        // not matter.
        const auto s2 = rank == 1 ? 0 : array->strides()[rank - 2];
        for (std::int64_t j = 0; j < rows; ++j)
            for (std::int64_t k = 0; k < cols; ++k) result[std::size_t(j * cols + k)] = data[s2 * j + s1 * k];
    } else {
        // Reached for example by [2, 1, 3] read as 2 × 3, where the dimension before the last is 1
        // and not the row count.
        for (std::size_t index = 0; index < result.size(); ++index) result[index] = data[array->storageOffset(index)];
    }
    return result;
}

std::vector<std::int64_t> framesForDurations(std::span<const float> durations, float speed) {
    std::vector<std::int64_t> frames;
    frames.reserve(durations.size());
    for (const float duration : durations) {
        // nearbyint follows the thread's floating-point rounding mode; ties go to even because
        // that is the default mode.
        const float rounded = std::nearbyint(duration / speed);
        // 2^63 is the first float outside the 64-bit range.
        if (!std::isfinite(rounded) || rounded >= 0x1.0p63f || rounded < -0x1.0p63f)
            throw LorimelError::predictionFailed("output 'duration' is not finite");
        // The range check has to precede this cast, since converting a float that 64 bits cannot
        // hold is undefined. Negative predictions are raised to 1 too.
        frames.push_back(std::max<std::int64_t>(static_cast<std::int64_t>(rounded), 1));
    }
    return frames;
}

std::vector<float> expandByDurations(std::span<const float> values, std::int64_t channels,
                                     std::span<const std::int64_t> frames) {
    const std::int64_t tokens = std::int64_t(frames.size());
    const std::int64_t total = std::accumulate(frames.begin(), frames.end(), std::int64_t{0});
    std::vector<float> expanded;
    expanded.reserve(std::size_t(channels * total));
    // Channels form the outer loop, so the result stays channel-major: two channels {1, 2} and
    // {10, 20} with frames {1, 3} give 1 2 2 2 10 20 20 20. `values` must hold channels × tokens
    // entries, as the index is not checked.
    for (std::int64_t c = 0; c < channels; ++c)
        for (std::int64_t t = 0; t < tokens; ++t)
            expanded.insert(expanded.end(), std::size_t(frames[std::size_t(t)]), values[std::size_t(c * tokens + t)]);
    return expanded;
}

std::vector<float> synthesizeChunk(std::span<const std::int32_t> ids, std::uint64_t seed,
                                   const coreml::MLModel& textModel, const coreml::MLModel& acousticModel,
                                   float speed) {
    const auto T = std::int64_t(ids.size());
    if (T < 3 || T > maxTokens)
        throw LorimelError::inputProcessingFailed("token count " + std::to_string(T) + " out of range (3..." +
                                                  std::to_string(maxTokens) + ")");
    // Written as !(speed > 0) so that NaN, for which every comparison is false, is refused too.
    if (!(speed > 0) || !std::isfinite(speed))
        throw LorimelError::inputProcessingFailed("speed must be > 0, got " + decimal(speed));

    const auto text = predict(textModel, {{"input_ids", makeInt32Array(ids, {1, T})}});
    const auto durations = readFloatOutput(*text, "duration", 1, T);
    const auto d = readFloatOutput(*text, "d", LC::enChannels, T);
    const auto asrTokens = readFloatOutput(*text, "asr_tok", LC::asrChannels, T);

    const auto frames = framesForDurations(durations, speed);
    std::int64_t F = 0;
    // A single count may be close to 2^63, so a plain sum could wrap to a negative total and slip
    // under the frame limit below.
    for (const auto count : frames)
        if (__builtin_add_overflow(F, count, &F)) throw LorimelError::predictionFailed("output 'duration' is not finite");
    if (F > LC::maxFrames) throw LorimelError::durationOverflow(F, LC::maxFrames);

    const auto en = expandByDurations(d, LC::enChannels, frames);
    const auto asr = expandByDurations(asrTokens, LC::asrChannels, frames);
    // The noise and the expected audio share this length: 7 frames make 4200 samples, and an
    // output of any other length is refused.
    const std::int64_t samples = LC::samplesPerFrame * F;
    const auto noise = PairedGaussianNoise(seed, PairedGaussianNoise::angleFactorBelowTwoPi).values(std::size_t(samples));

    const auto acoustic = predict(acousticModel, {{"en", makeFloatArray(en, {1, LC::enChannels, F})},
                                                  {"asr", makeFloatArray(asr, {1, LC::asrChannels, F})},
                                                  {"noise", makeFloatArray(noise, {1, 1, samples})}});
    return readFloatOutput(*acoustic, "audio", 1, samples);
}

}  // namespace velomir::LorimelSynthesizer

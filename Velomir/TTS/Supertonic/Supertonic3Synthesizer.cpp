/*
 * Carries one chunk of text through four model predictions, adapting array shapes between them.
 * The token, mask and style tensors are built once and shared by the stages; the predicted
 * durations fix the latent's length, and that length selects the estimator. Inputs are built by
 * makeTensor and run by predict, and requiredOutput picks the result, so a failure names its
 * stage. The estimator's output is fed back as its next input until the steps are used up, then
 * goes to the vocoder.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Synthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3MultiArray.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir {

namespace {

using Array = std::shared_ptr<coreml::MLMultiArray>;
using Shape = std::vector<std::int64_t>;

// The voice file's dimensions with the first forced to 1.
Shape styleShape(const std::vector<std::int64_t>& dims) {
    // Dimensions {3, 50, 256} become {1, 50, 256}; an empty or one-entry list becomes {1}.
    Shape shape{1};
    if (dims.size() > 1) shape.insert(shape.end(), dims.begin() + 1, dims.end());
    return shape;
}

std::string valueCount(std::size_t count) { return "len=" + std::to_string(count); }

template <typename T>
Array tensor(std::span<const T> values, const Shape& shape) {
    try {
        if constexpr (std::is_same_v<T, float>) return Supertonic3MultiArray::makeFloat32(values, shape);
        else return Supertonic3MultiArray::makeInt32(values, shape);
    } catch (const std::exception& error) {
        throw Supertonic3Error::invalidTensorShape("tensor", coreml::shapeText(shape),
                                                   valueCount(values.size()) + " (" + error.what() + ")");
    }
}

// A missing feature and a feature that holds no multi-array are treated alike, so callers can
// dereference the result at once.
Array requiredOutput(const coreml::MLFeatureProvider& outputs, const std::string& stage, const std::string& name) {
    const auto value = outputs.featureValue(name);
    if (!value || !value->multiArrayValue())
        throw Supertonic3Error::inferenceFailed(stage, "missing '" + name + "' output");
    return value->multiArrayValue();
}

// Written as "greater than" so that NaN, like zero or a negative speed, falls to the minimum;
// std::max(speed, minimum) would let NaN through.
float speedDivisor(float speed) {
    return speed > Supertonic3Constants::minimumDuration ? speed : Supertonic3Constants::minimumDuration;
}

}  // namespace

Supertonic3Synthesizer::Supertonic3Synthesizer(AppLogger logger, std::shared_ptr<Supertonic3ModelStore> store,
                                               Supertonic3UnicodeProcessor processor, Supertonic3RandomBits random)
    : logger_(std::move(logger)), store_(std::move(store)), processor_(std::move(processor)), random_(std::move(random)) {}

Array Supertonic3Synthesizer::makeTensor(std::span<const float> values, const Shape& shape) {
    return tensor(values, shape);
}

Array Supertonic3Synthesizer::makeTensor(std::span<const std::int32_t> values, const Shape& shape) {
    return tensor(values, shape);
}

std::shared_ptr<coreml::MLFeatureProvider> Supertonic3Synthesizer::predict(
    const std::string& stage, const coreml::MLModel& model, const std::map<std::string, Array>& inputs) {
    std::map<std::string, coreml::MLFeatureValue> features;
    for (const auto& [name, array] : inputs) features.emplace(name, coreml::MLFeatureValue(array));
    const coreml::MLDictionaryFeatureProvider provider(std::move(features));
    try {
        return model.prediction(provider);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, error.what());
    }
}

// Only the element count has to match. For a wanted {1, 4, 8}, an output shaped {4, 8} is
// rewritten, while one of 31 elements throws.
Array Supertonic3Synthesizer::ensureShape(const Array& output, const Shape& shape) {
    std::size_t expected = 1;
    // A negative size counts as 0; cast directly it would wrap to a huge unsigned number.
    for (const auto size : shape) expected *= static_cast<std::size_t>(std::max<std::int64_t>(size, 0));
    if (expected != output->count())
        throw Supertonic3Error::invalidTensorShape("vector_estimator", coreml::shapeText(shape),
                                                   "count=" + std::to_string(output->count()));
    // Handing the array back saves a copy, but only a dense float32 one of the same shape can
    // serve unchanged as the next input.
    if (output->shape() == shape && output->dataType() == coreml::MLMultiArrayDataType::float32 && output->isDense())
        return output;
    return Supertonic3MultiArray::makeFloat32(Supertonic3MultiArray::toFloatArray(*output), shape);
}

Supertonic3ChunkAudio Supertonic3Synthesizer::synthesizeChunk(const std::string& text, const std::string& language,
                                                              const Supertonic3VoiceStyle& style, int steps,
                                                              float speed) const {
    // Without this check a negative count would merely skip the loop and send raw noise to the
    // vocoder. A count of 0 is allowed and does just that.
    if (steps < 0) throw Supertonic3Error::inferenceFailed("vector_estimator", "negative step count " + std::to_string(steps));

    // Tokens and the style tensors, all before any model runs.
    const auto processed = processor_.process({text}, {language});
    // One text goes in, so only the first row is read; this guard makes both front() calls below
    // valid.
    if (processed.ids.empty() || processed.masks.empty()) throw Supertonic3Error::emptyText();
    const auto& ids = processed.ids.front();
    // Ids arrive as 64-bit values and the models take 32-bit ones. Clamping pins an id outside the
    // range to its limit, where a plain cast could wrap it into another token's id.
    std::vector<std::int32_t> ids32(ids.size());
    std::transform(ids.begin(), ids.end(), ids32.begin(), [](std::int64_t id) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(id, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    });
    const auto tokens = static_cast<std::int64_t>(ids32.size());
    const Array textIds = makeTensor(std::span<const std::int32_t>(ids32), {1, tokens});
    const Array textMask = makeTensor(std::span<const float>(processed.masks.front()), {1, 1, tokens});
    const Array styleTtl = makeTensor(std::span<const float>(style.ttlValues), styleShape(style.ttlDims));
    const Array styleDp = makeTensor(std::span<const float>(style.dpValues), styleShape(style.dpDims));

    // Durations, scaled by the speed.
    const auto durationOutputs = predict("duration_predictor", *store_->durationPredictor(),
                                         {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    std::vector<float> durations =
        Supertonic3MultiArray::toFloatArray(*requiredOutput(*durationOutputs, "duration_predictor", "duration"));
    const float divisor = speedDivisor(speed);
    for (float& duration : durations) {
        // Must come before the floor: std::max with NaN as its first argument returns NaN, which
        // would then reach the latent's length.
        if (!std::isfinite(duration))
            throw Supertonic3Error::inferenceFailed("duration_predictor", "duration " + std::to_string(duration) + " is not finite");
        // A duration of 3.0 s at speed 1.5 becomes 2.0 s; 0.06 s at speed 2 becomes 0.03 s and is
        // raised to 0.05 s.
        duration = std::max(duration / divisor, Supertonic3Constants::minimumDuration);
    }

    const auto encoderOutputs = predict("text_encoder", *store_->textEncoder(),
                                        {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const Array textEmbedding = requiredOutput(*encoderOutputs, "text_encoder", "text_emb");

    const Supertonic3Config config = store_->config();
    // Drawn from the scaled durations, so a higher speed gives a shorter latent and may select a
    // smaller bucket.
    const Supertonic3NoisyLatent latent =
        makeNoisyLatent(durations, config.ae.sampleRate, config.ae.baseChunkSize, config.ttl.chunkCompressFactor,
                        config.ttl.latentDim, random_);
    const std::int64_t batch = latent.batchSize, channels = latent.channels, frames = latent.latentLength;

    // The chosen model's length; rows widened with zeros when it is longer (one batch row).
    auto [estimator, length] = store_->vectorEstimator(frames);
    std::vector<float> noise = latent.noise, mask = latent.mask;
    // Values lie channel after channel, so each row is moved separately. With 100 frames and
    // length 128, channel 2 moves from offset 200 to offset 256, and its last 28 places stay 0.
    // The mask has a single row, so appending zeros is enough there.
    if (length > frames) {
        std::vector<float> wideNoise(static_cast<std::size_t>(channels * length), 0.0f);
        for (std::int64_t channel = 0; channel < channels; ++channel)
            std::copy_n(noise.begin() + channel * frames, frames, wideNoise.begin() + channel * length);
        noise = std::move(wideNoise);
        mask.resize(static_cast<std::size_t>(length), 0.0f);
    }
    Array current = makeTensor(std::span<const float>(noise), {batch, channels, length});
    const Array latentMask = makeTensor(std::span<const float>(mask), {batch, 1, length});

    // The total stays the same for the whole loop, while the current step counts from 0: five
    // steps pass 0 to 4 beside a total of 5.
    const Array totalStep = float32Scalar(static_cast<float>(steps));
    for (int step = 0; step < steps; ++step) {
        const auto outputs = predict("vector_estimator", *estimator,
                                     {{"noisy_latent", current},
                                      {"text_emb", textEmbedding},
                                      {"style_ttl", styleTtl},
                                      {"latent_mask", latentMask},
                                      {"text_mask", textMask},
                                      {"current_step", float32Scalar(static_cast<float>(step))},
                                      {"total_step", totalStep}});
        current = ensureShape(requiredOutput(*outputs, "vector_estimator", "denoised_latent"), {batch, channels, length});
    }

    // Undoes the widening, so the vocoder gets no padding frames: with 100 frames and length 128,
    // channel 1 is read at offset 128 and written at offset 100.
    if (length != frames) {
        const std::vector<float> wide = Supertonic3MultiArray::toFloatArray(*current);
        std::vector<float> cropped(static_cast<std::size_t>(channels * frames));
        for (std::int64_t channel = 0; channel < channels; ++channel)
            std::copy_n(wide.begin() + channel * length, frames, cropped.begin() + channel * frames);
        current = makeTensor(std::span<const float>(cropped), {batch, channels, frames});
    }

    const auto vocoderOutputs = predict("vocoder", *store_->vocoder(), {{"latent", current}});
    std::vector<float> samples = Supertonic3MultiArray::toFloatArray(*requiredOutput(*vocoderOutputs, "vocoder", "wav"));

    const float duration = durations.empty() ? 0.0f : durations.front();
    const float wanted = duration * static_cast<float>(config.ae.sampleRate);
    // At 44100 Hz, 1.5 s keeps 66150 samples. Audio shorter than wanted is not padded, and a
    // wanted length below one sample leaves it whole. The comparison uses double because float
    // cannot hold every count above 2^24, and it comes before the cast, which therefore stays
    // within the vector's size.
    if (wanted >= 1.0f && static_cast<double>(wanted) < static_cast<double>(samples.size()))
        samples.resize(static_cast<std::size_t>(wanted));
    // The duration returned is the scaled prediction, not the sample count divided by the rate, so
    // the two can differ.
    return {std::move(samples), duration};
}

}  // namespace velomir

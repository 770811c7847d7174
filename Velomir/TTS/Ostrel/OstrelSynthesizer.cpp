/*
 * Runs one chunk through two models: the encoder gives priors and log durations per token, the
 * durations choose the bucket, and the priors stretched over the frames become the latents that
 * the bucket model turns into audio. synthesize drives the static helpers in that order and checks
 * the inputs and the frame total before it allocates latents or asks for a bucket. All randomness
 * comes from the seed passed in.
 */
#include "Velomir/TTS/Ostrel/OstrelSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"
#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

namespace velomir {

namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
constexpr std::size_t kTokens = OstrelConstants::maxTokens;
constexpr std::size_t kFadeSamples = 120;  // 5 ms at 24 kHz
// Above any frame total a chunk can have, so that the sum of the durations cannot overflow.
constexpr float kLargestDuration = 2147483648.0f;

// to_chars writes the shortest text that reads back as the same float and adds no terminating
// zero, hence the string is built from the end pointer.
std::string speedText(float speed) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, speed).ptr;
    return std::string(text, end);
}

std::shared_ptr<MLMultiArray> filledArray(const void* values, std::size_t count, const coreml::MLShape& shape,
                                          MLMultiArrayDataType type, std::size_t width) {
    auto array = MLMultiArray::make(shape, type);
    // The copy below trusts this count; a mismatch would run past one of the two buffers.
    if (count != array->count())
        throw OstrelError::inputProcessingFailed(std::to_string(count) + " values for an array of shape " +
                                                 coreml::shapeText(shape));
    if (count) std::memcpy(array->dataPointer(), values, count * width);
    return array;
}

}  // namespace

// The variant must be the store's own, since it sets the channel count by which the priors and
// latents are laid out.
OstrelSynthesizer::OstrelSynthesizer(std::shared_ptr<OstrelModelStore> store, OstrelVariant variant)
    : store_(std::move(store)), variant_(variant) {}

std::vector<float> OstrelSynthesizer::synthesize(std::span<const std::int32_t> tokenIds, std::uint64_t seed,
                                                 float noiseScale, float speed) const {
    const std::size_t n = tokenIds.size();
    // The limit counts the blanks too: 255 symbols become 511 ids and fit, 256 become 513 and do
    // not.
    if (n == 0 || n > kTokens)
        throw OstrelError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (1..." +
                                                 std::to_string(kTokens) + ")");
    // A negative speed passes here, but makes every duration 0 and ends at the zero total check.
    if (speed == 0 || !std::isfinite(speed))
        throw OstrelError::inputProcessingFailed("speed must be > 0, got " + speedText(speed));
    const int channels = OstrelConstants::latentChannels(variant_);
    const std::size_t priorCount = std::size_t(channels) * kTokens;

    std::vector<std::int32_t> tokens(kTokens, 0);
    std::copy(tokenIds.begin(), tokenIds.end(), tokens.begin());
    std::vector<float> mask(kTokens, 0.0f);
    std::fill_n(mask.begin(), n, 1.0f);
    // The shared pointer keeps the model alive through the prediction even if the store is
    // unloaded meanwhile.
    const auto encoder = store_->encoder();
    const auto encoded = predict(*encoder, {{"tokens", makeInt32Array(tokens, {1, std::int64_t(kTokens)})},
                                            {"x_mask", makeFloatArray(mask, {1, 1, std::int64_t(kTokens)})}});
    const auto means = readFloats(*encoded, "m_p", priorCount);
    const auto logScales = readFloats(*encoded, "logs_p", priorCount);
    // Only the n real tokens need a duration; values for the padding are cut off below, so they
    // add no frames.
    const auto logw = readFloats(*encoded, "logw", n);

    const auto durations = frameDurations(std::span<const float>(logw).first(n), speed);
    // At most 512 durations of at most 2^31 each add up to 2^40, well within long long.
    long long total = 0;
    for (const long long frames : durations) total += frames;
    if (total < 1) throw OstrelError::inputProcessingFailed("predicted zero total duration");
    if (total > OstrelConstants::maxFrames) throw OstrelError::durationOverflow(total, OstrelConstants::maxFrames);

    const auto bucket = store_->bucketModel(total);
    const auto latents = sampleLatents(means, logScales, durations, channels, bucket.frames, seed, noiseScale);
    std::vector<float> frameMask(std::size_t(bucket.frames), 0.0f);
    // bucketModel returns a bucket of at least total frames, so the fill stays inside the mask.
    std::fill_n(frameMask.begin(), total, 1.0f);
    const auto decoded = predict(*bucket.model, {{"z_p", makeFloatArray(latents, {1, channels, bucket.frames})},
                                                 {"y_mask", makeFloatArray(frameMask, {1, 1, bucket.frames})}});
    auto audio = readFloats(*decoded, "audio");
    // For 300 frames the 384 bucket runs, and 300 × 256 = 76800 samples are kept. A shorter output
    // is left as it is.
    const std::size_t wanted = std::size_t(total) * OstrelConstants::samplesPerFrame;
    if (audio.size() > wanted) audio.resize(wanted);
    // Must follow the cut, or the fade-out would fall on samples that are then dropped and the
    // chunk would end abruptly.
    applyEdgeFade(audio);
    // std::clamp would let a NaN through, so it is replaced by -1 first.
    for (float& sample : audio) sample = std::isnan(sample) ? -1.0f : std::clamp(sample, -1.0f, 1.0f);
    return audio;
}

std::vector<long long> OstrelSynthesizer::frameDurations(std::span<const float> logw, float speed) {
    const float reciprocal = 1.0f / speed;
    std::vector<long long> durations;
    durations.reserve(logw.size());
    for (const float value : logw) {
        // With speed 2 and a log duration of 1, 0.5 × 2.718 = 1.36 rounds up to 2 frames.
        const float frames = std::ceil(reciprocal * std::exp(value));
        // Written as a negation so that NaN also lands here; the cap below keeps infinity out of
        // the integer cast, which would be undefined.
        if (!(frames > 0)) durations.push_back(0);
        else durations.push_back(static_cast<long long>(std::min(frames, kLargestDuration)));
    }
    return durations;
}

std::vector<float> OstrelSynthesizer::sampleLatents(std::span<const float> means, std::span<const float> logScales,
                                                    std::span<const long long> durations, int channels,
                                                    int bucketFrames, std::uint64_t seed, float noiseScale) {
    const std::size_t width = std::size_t(bucketFrames);
    std::vector<float> latents(std::size_t(channels) * width, 0.0f);
    PairedGaussianNoise noise(seed, PairedGaussianNoise::angleFactorNearestTwoPi);
    std::size_t frame = 0;
    for (std::size_t token = 0; token < durations.size(); ++token) {
        // The width test stops the writes at the bucket's end even if the durations add up to
        // more.
        for (long long repeat = 0; repeat < durations[token] && frame < width; ++repeat, ++frame) {
            for (std::size_t k = 0; k < std::size_t(channels); ++k) {
                // One value is drawn per channel within each frame; swapping the loops would give
                // different audio for the same seed.
                const float epsilon = noise.next();
                const std::size_t prior = k * kTokens + token;
                // Every frame of a token reads the same prior. Channel 1 of token 3 is at 512 + 3
                // = 515, and for frame 10 of a 256 bucket it goes to 256 + 10 = 266.
                latents[k * width + frame] = means[prior] + noiseScale * (epsilon * std::exp(logScales[prior]));
            }
        }
    }
    return latents;
}

std::shared_ptr<MLMultiArray> OstrelSynthesizer::makeInt32Array(std::span<const std::int32_t> values,
                                                                const coreml::MLShape& shape) {
    return filledArray(values.data(), values.size(), shape, MLMultiArrayDataType::int32, sizeof(std::int32_t));
}

std::shared_ptr<MLMultiArray> OstrelSynthesizer::makeFloatArray(std::span<const float> values,
                                                                const coreml::MLShape& shape) {
    return filledArray(values.data(), values.size(), shape, MLMultiArrayDataType::float32, sizeof(float));
}

std::shared_ptr<coreml::MLFeatureProvider> OstrelSynthesizer::predict(
    const coreml::MLModel& model, const std::map<std::string, std::shared_ptr<MLMultiArray>>& inputs) {
    // Building the features is inside the try as well, so its errors also arrive as
    // predictionFailed.
    try {
        std::map<std::string, coreml::MLFeatureValue> features;
        for (const auto& [name, array] : inputs) features.emplace(name, coreml::MLFeatureValue(array));
        return model.prediction(coreml::MLDictionaryFeatureProvider(std::move(features)));
    } catch (const std::exception& error) {
        throw OstrelError::predictionFailed(error.what());
    }
}

std::vector<float> OstrelSynthesizer::readFloats(const coreml::MLFeatureProvider& outputs, const std::string& name,
                                                 std::size_t minimumCount) {
    const auto feature = outputs.featureValue(name);
    const MLMultiArray* array = feature ? feature->multiArrayValue().get() : nullptr;
    // With the default minimum of 0 an empty array passes; an absent one never does.
    if (!array || array->count() < minimumCount) throw OstrelError::predictionFailed("missing output '" + name + "'");
    switch (array->dataType()) {
    case MLMultiArrayDataType::float16:
    case MLMultiArrayDataType::float32:
    case MLMultiArrayDataType::float64: return leadingFloats(*array, array->count());
    default: throw OstrelError::predictionFailed("unsupported dtype for '" + name + "'");
    }
}

void OstrelSynthesizer::applyEdgeFade(std::span<float> samples) {
    const std::size_t count = samples.size();
    if (count < 2) return;
    // The halves never overlap: 100 samples give 50 a side, and 239 give 119 with the middle
    // sample untouched.
    const std::size_t length = count < 2 * kFadeSamples ? count / 2 : kFadeSamples;
    for (std::size_t i = 0; i < length; ++i) {
        // The first and last samples get gain 0, and the gain stops one step short of 1, where the
        // unscaled samples take over.
        const float gain = float(i) / float(length);
        samples[i] *= gain;
        samples[count - 1 - i] *= gain;
    }
}

}  // namespace velomir

/*
 * Packs a request into the fixed-shape inputs of the flow and vocoder models and cuts their
 * outputs back to the part that was generated. runFlow puts the voice's prompt ahead of the speech
 * tokens; runVocoder takes the resulting mel, skips the prompt's frames and shapes the start of
 * the audio. Both draw from one random source, so the order and number of draws decide the result
 * for a given seed: reordering them changes the audio.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxFlowStage.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <algorithm>
#include <cmath>

namespace velomir::ChatterboxFlowStage {

namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using C = ChatterboxConstants;

constexpr int melChannels = 80;
constexpr int framesPerToken = 2;
// The 32-bit π the vocoder's phases and fade are computed with (0x40490FDA).
constexpr float pi = 3.1415925f;

}  // namespace

// Fills strictly front to back, because the position of a value in the random sequence is part of
// the seeded result.
void fillNormalNoise(float* noise, std::size_t count, SplitMix64& random) {
    for (std::size_t i = 0; i < count; ++i) noise[i] = ChatterboxRandom::normal(random);
}

// Relies on prompt plus speech fitting bucket.tokenWindow, as the copies below take their lengths
// from the vectors. With 150 prompt and 100 speech tokens, total is 250 and the mel has 500
// meaningful frames.
std::shared_ptr<MLMultiArray> runFlow(const Bucket& bucket, const std::vector<int>& speechTokens, SplitMix64& random) {
    const auto& voice = bucket.voice;
    const std::int64_t frames = bucket.melFrames;
    const auto promptCount = static_cast<int>(voice.promptTokens.size());
    const int total = promptCount + static_cast<int>(speechTokens.size());

    auto tokens = MLMultiArray::make({1, bucket.tokenWindow}, MLMultiArrayDataType::int32);
    auto* tokenValues = tokens->data<std::int32_t>();
    std::copy(voice.promptTokens.begin(), voice.promptTokens.end(), tokenValues);
    // Speech follows the prompt without a gap; runVocoder counts on this when it skips two frames
    // for each prompt token.
    std::copy(speechTokens.begin(), speechTokens.end(), tokenValues + promptCount);
    auto tokenLength = int32Scalar(total);
    auto promptLength = int32Scalar(promptCount);

    // Frames come before channels here, the reverse of z, so a prompt shorter than the bucket
    // fills the leading frames with one plain copy.
    auto promptFeat = MLMultiArray::make({1, frames, melChannels}, MLMultiArrayDataType::float32);
    std::copy(voice.promptFeat.values.begin(), voice.promptFeat.values.end(), promptFeat->data<float>());
    auto embedding =
        MLMultiArray::make({1, static_cast<std::int64_t>(voice.embedding.size())}, MLMultiArrayDataType::float32);
    std::copy(voice.embedding.begin(), voice.embedding.end(), embedding->data<float>());

    auto z = MLMultiArray::make({1, melChannels, frames}, MLMultiArrayDataType::float32);
    float* noise = z->data<float>();
    // Each channel's row is `frames` long but gets noise just for the frames in use. For 250
    // tokens in a 1000-frame bucket, 500 values go to offsets 0, 1000, 2000 and so on. The number
    // of draws thus follows the token count, not the bucket size.
    for (int c = 0; c < melChannels; ++c)
        fillNormalNoise(noise + std::size_t(c) * std::size_t(frames), std::size_t(framesPerToken * total), random);

    const coreml::MLDictionaryFeatureProvider input({{"tokens", MLFeatureValue(tokens)},
                                                     {"token_len", MLFeatureValue(tokenLength)},
                                                     {"prompt_len", MLFeatureValue(promptLength)},
                                                     {"prompt_feat", MLFeatureValue(promptFeat)},
                                                     {"embedding", MLFeatureValue(embedding)},
                                                     {"z", MLFeatureValue(z)}});
    const auto output = bucket.flow.prediction(input);
    auto mel = multiArrayOutput(*output, "mel");
    if (!mel) throw ChatterboxError::processingFailed("flow output missing");
    return mel;
}

std::vector<float> runVocoder(const Bucket& bucket, const MLMultiArray& flowMel, int frames, SplitMix64& random) {
    const auto promptFrames = framesPerToken * static_cast<std::size_t>(bucket.voice.promptTokens.size());
    const auto bucketFrames = static_cast<std::size_t>(bucket.melFrames);
    const auto values = readChatterboxFloats(flowMel);
    // Comes before the indexing below, which assumes 80 rows of bucketFrames values each.
    requireChatterboxValues(values, std::size_t(melChannels) * bucketFrames, "flow mel");

    auto mel = MLMultiArray::make({1, melChannels, bucket.melFrames}, MLMultiArrayDataType::float32);
    float* melValues = mel->data<float>();
    // Moves the generated frames to the start of each row. With 150 prompt tokens promptFrames is
    // 300, so in a 1000-frame bucket channel 2 reads from index 2300 and writes from 2000.
    for (std::size_t c = 0; c < melChannels; ++c)
        for (std::size_t k = 0; k < std::size_t(frames); ++k)
            melValues[c * bucketFrames + k] = values[c * bucketFrames + promptFrames + k];

    auto phases = MLMultiArray::make({1, C::vocoderHarmonics, 1}, MLMultiArrayDataType::float32);
    float* phaseValues = phases->data<float>();
    // Starts at 1: the first harmonic gets no draw, which leaves eight. A uniform value u maps to
    // 2πu - π, so 0.25 gives -π/2.
    for (int k = 1; k < C::vocoderHarmonics; ++k) {
        const auto u = static_cast<float>(ChatterboxRandom::uniform(random));
        phaseValues[k] = (u + u) * pi - pi;
    }
    // Covers the whole bucket however short the speech is: 1000 frames make 480,000 values a
    // channel. The draws taken here therefore depend on the bucket size.
    const std::int64_t noisePerChannel = std::int64_t{bucket.melFrames} * C::samplesPerMelFrame;
    auto noise = MLMultiArray::make({1, C::vocoderHarmonics, noisePerChannel}, MLMultiArrayDataType::float32);
    fillNormalNoise(noise->data<float>(), noise->count(), random);

    const coreml::MLDictionaryFeatureProvider input(
        {{"mel", MLFeatureValue(mel)}, {"phase_vec", MLFeatureValue(phases)}, {"noise", MLFeatureValue(noise)}});
    const auto output = bucket.vocoder.prediction(input);
    const auto audio = multiArrayOutput(*output, "audio");
    if (!audio) throw ChatterboxError::processingFailed("vocoder output missing");

    auto samples = readChatterboxFloats(*audio);
    // The vocoder works on the full bucket, and what lies past the generated frames is dropped:
    // 200 frames keep 96,000 samples, 4 s.
    const std::size_t limit = std::size_t(C::samplesPerMelFrame) * std::size_t(frames);
    if (samples.size() > limit) samples.resize(limit);
    // Bounded by the sample count, so audio shorter than one frame is silenced whole and an empty
    // result stays empty.
    const std::size_t silent = std::min<std::size_t>(samples.size(), C::samplesPerMelFrame);
    std::fill(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(silent), 0.0f);
    for (int i = 0; i < C::samplesPerMelFrame; ++i) {
        const std::size_t at = std::size_t(C::samplesPerMelFrame) + std::size_t(i);
        if (at >= samples.size()) break;
        // A raised cosine from 0 at i = 0 to 1 at i = 479, about 0.5 halfway. The 479 is
        // samplesPerMelFrame - 1 and has to follow that constant.
        const float weight = (std::cos(static_cast<float>(i) * pi / -479.0f + pi) + 1.0f) * 0.5f;
        samples[at] *= weight;
    }
    return samples;
}

}  // namespace velomir::ChatterboxFlowStage

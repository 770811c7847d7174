/*
 * Carries one span from tokens and prompt samples to audio in a single pass. The prompt's loudness
 * and mel frames come first, then the sizes that the later stages share: N tokens, P prompt
 * frames, G generated frames and F = P + G. The text encoder's embeddings and the prompt's mel
 * become fixed conditions, under which the solver moves noise for all F frames towards speech.
 * Only the G frames after the prompt go to the vocoder, whose output is cut to length and brought
 * back to the prompt's loudness. Arrays have the models' fixed shapes, so masks or filler cover
 * what a request leaves unused.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsMelExtractor.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsModelArrays.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsModelStore.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSolver.hpp"
#include "Velomir/TTS/SynthesisNoiseSource.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace velomir {

namespace Lux = LuxTtsConstants;
namespace Arrays = LuxTtsModelArrays;
using coreml::MLMultiArrayDataType;

namespace {

}  // namespace

LuxTtsSynthesizer::LuxTtsSynthesizer(AppLogger logger, std::shared_ptr<LuxTtsModelStore> store)
    : logger_(std::move(logger)), store_(std::move(store)) {}

LuxTtsSynthesisResult LuxTtsSynthesizer::synthesize(std::span<const std::int32_t> promptTokens,
                                                    std::span<const std::int32_t> textTokens,
                                                    std::span<const float> promptSamples, std::uint64_t seed,
                                                    float speed) const {
    if (promptTokens.empty()) throw LuxTtsError::tokenizerFailed("prompt produced no tokens");
    if (textTokens.empty()) throw LuxTtsError::tokenizerFailed("text produced no tokens");
    if (promptSamples.empty()) throw LuxTtsError::invalidPromptAudio("no samples");
    // Written as a negation so that NaN is refused too; speed <= 0 would be false for it.
    if (!(speed > 0)) throw LuxTtsError::invalidPromptAudio("speed must be > 0 (got " + numberDescription(speed) + ")");

    // The prompt, its first 5 s, raised to the target loudness when quieter.
    std::vector<float> prompt(promptSamples.begin(),
                              promptSamples.begin() + std::ptrdiff_t(std::min<std::size_t>(promptSamples.size(), Lux::maxPromptSamples)));
    // Measured after the cut, so sound beyond the first 5 s has no say in the gain.
    float meanSquare = 0;
    for (const float sample : prompt) meanSquare += sample * sample;
    meanSquare /= float(prompt.size());
    // A zero here would make the gain below a division by zero.
    if (meanSquare == 0) throw LuxTtsError::invalidPromptAudio("prompt audio is silent");
    // Kept to the end, where the same ratio is undone on the output: with a target of 0.1, a
    // prompt at 0.05 is doubled here and the finished samples are halved.
    const float rms = std::sqrt(meanSquare);
    if (rms < Lux::targetRms)
        for (float& sample : prompt) sample *= Lux::targetRms / rms;

    LuxTtsMelExtractor extractor;
    const auto mel = extractor.extract(prompt);
    const int P = mel.frameCount;
    if (P == 0) throw LuxTtsError::invalidPromptAudio("prompt too short for one mel frame");

    const int N = int(promptTokens.size() + textTokens.size());
    // One slot stays free for the pad embedding that tokenIndices can point to, so with 256 slots
    // 255 tokens fit and 256 do not.
    if (N > Lux::maxTokens - 1)
        throw LuxTtsError::inputTooLong("prompt + text tokens " + std::to_string(N) + " + pad slot > " +
                                        std::to_string(Lux::maxTokens));

    // The text gets the prompt's frames per token, divided by the speed and rounded up: 469 frames
    // for 38 tokens and 45 text tokens give 555.4, so 556.
    const double estimate = std::ceil(double(P) / double(promptTokens.size()) * double(textTokens.size()) / double(speed));
    // Compared while still a double, because a tiny speed can give a value that no integer type
    // holds. The message has the same concern: it converts to long long only below 9.2e18, just
    // under that type's limit.
    if (!(estimate < double(Lux::maxFrames)))
        throw LuxTtsError::inputTooLong("features length " +
                                        (estimate < 9.2e18 ? std::to_string(P + (long long)estimate)
                                                           : numberDescription(double(P) + estimate)) +
                                        " > " + std::to_string(Lux::maxFrames) + " frames " +
                                        "(shorter text or shorter prompt required)");
    const int G = int(estimate), F = P + G;
    // The estimate alone may fit while the sum does not: 469 + 556 = 1025 exceeds 1024.
    if (F > Lux::maxFrames)
        throw LuxTtsError::inputTooLong("features length " + std::to_string(F) + " > " + std::to_string(Lux::maxFrames) +
                                        " frames " + "(shorter text or shorter prompt required)");
    // The output is cut to (G - 1) hops further down, so a single frame would leave no samples.
    if (G <= 1)
        throw LuxTtsError::tokenizerFailed("estimated only " + std::to_string(G) + " generated frames — text too short");
    // Needs the buckets in ascending order: the first one that holds G is then the smallest, and
    // back() is the largest. 282 frames take bucket 282, 283 take 555.
    const auto bucketAt = std::find_if(Lux::vocoderBuckets.begin(), Lux::vocoderBuckets.end(), [&](int b) { return b >= G; });
    if (bucketAt == Lux::vocoderBuckets.end())
        throw LuxTtsError::inputTooLong("generated frames " + std::to_string(G) + " exceed the largest vocoder bucket " +
                                        "(" + std::to_string(Lux::vocoderBuckets.back()) + ")");
    const int bucket = *bucketAt;
    constexpr int D = Lux::featureDim;

    // Text encoder: the tokens in their slots, the rest padding.
    const auto tokens = Arrays::makeArray({1, Lux::maxTokens}, MLMultiArrayDataType::int32);
    const auto tokenMask = Arrays::makeArray({1, Lux::maxTokens}, MLMultiArrayDataType::float32);
    std::copy(promptTokens.begin(), promptTokens.end(), tokens->data<std::int32_t>());
    std::copy(textTokens.begin(), textTokens.end(), tokens->data<std::int32_t>() + promptTokens.size());
    // A 1 marks padding. The pad slot at index N is masked as well, though its embedding is read
    // below.
    std::fill(tokenMask->data<float>() + N, tokenMask->data<float>() + Lux::maxTokens, 1.0f);
    const auto encoder = store_->textEncoder();
    const auto encoded = Arrays::predict("TextEncoder", *encoder,
                                         {{"tokens", coreml::MLFeatureValue(tokens)},
                                          {"padding_mask", coreml::MLFeatureValue(tokenMask)}});
    const auto embeds = multiArrayOutput(*encoded, "token_embeds");
    if (!embeds) throw LuxTtsError::inferenceFailed("TextEncoder", "no token_embeds");
    // One row more than there are tokens: row N is the pad slot's embedding, and without it an
    // index of N would read past the end.
    std::vector<float> embeddings(std::size_t(N + 1) * D);
    Arrays::readRows(*embeds, embeddings, std::size_t(N) + 1, D, "TextEncoder");

    // Conditions: each frame's token embedding, the prompt's scaled mel, padding past F.
    const auto indices = LuxTtsSolver::tokenIndices(N, F);
    const auto textCondition = Arrays::makeArray({1, Lux::maxFrames, D}, MLMultiArrayDataType::float32);
    const auto speechCondition = Arrays::makeArray({1, Lux::maxFrames, D}, MLMultiArrayDataType::float32);
    const auto frameMask = Arrays::makeArray({1, Lux::maxFrames}, MLMultiArrayDataType::float32);
    const auto x = Arrays::makeArray({1, Lux::maxFrames, D}, MLMultiArrayDataType::float32);
    const auto t = Arrays::makeArray({1}, MLMultiArrayDataType::float32);
    const auto guidance = Arrays::makeArray({1}, MLMultiArrayDataType::float32);
    for (int f = 0; f < F; ++f)
        std::copy_n(embeddings.begin() + std::ptrdiff_t(indices[std::size_t(f)]) * D, D,
                    textCondition->data<float>() + std::ptrdiff_t(f) * D);
    // Only the P prompt frames are written, as the generated ones have no mel yet. The scale
    // applied here is divided out again before the vocoder.
    for (std::size_t i = 0; i < std::size_t(P) * D; ++i)
        speechCondition->data<float>()[i] = mel.values[i] * Lux::featureScale;
    std::fill(frameMask->data<float>() + F, frameMask->data<float>() + Lux::maxFrames, 1.0f);
    guidance->data<float>()[0] = Lux::guidanceScale;

    // Four Euler steps from seeded noise.
    std::vector<float> state = SynthesisNoiseSource(seed).gaussian(std::size_t(F) * D);
    std::vector<float> velocity(state.size());
    // Holds solverSteps + 1 times, so reading entry k + 1 stays in range on the last step.
    const auto times = LuxTtsSolver::timeSteps(Lux::solverSteps, Lux::timeShift);
    const auto decoder = store_->fmDecoder();
    for (int k = 0; k < Lux::solverSteps; ++k) {
        const float now = float(times[std::size_t(k)]), next = float(times[std::size_t(k) + 1]);
        const std::string stage = "FmDecoder step " + std::to_string(k);
        t->data<float>()[0] = now;
        // Only t and x change from step to step; the conditions, guidance and mask are filled once
        // above. Rows past F are not written, and the mask marks them as padding.
        std::copy(state.begin(), state.end(), x->data<float>());
        const auto outputs = Arrays::predict(stage, *decoder,
                                             {{"t", coreml::MLFeatureValue(t)},
                                              {"x", coreml::MLFeatureValue(x)},
                                              {"text_condition", coreml::MLFeatureValue(textCondition)},
                                              {"speech_condition", coreml::MLFeatureValue(speechCondition)},
                                              {"guidance_scale", coreml::MLFeatureValue(guidance)},
                                              {"padding_mask", coreml::MLFeatureValue(frameMask)}});
        const auto v = multiArrayOutput(*outputs, "v");
        if (!v) throw LuxTtsError::inferenceFailed(stage, "no v output");
        Arrays::readRows(*v, velocity, std::size_t(F), D, stage);
        const bool last = k == Lux::solverSteps - 1;
        for (std::size_t i = 0; i < state.size(); ++i) {
            // The velocity is followed in a straight line to both ends: x1 at time 1, and state -
            // now × velocity at time 0. The next state mixes the two by the next time. With state
            // 1, velocity 0.5, now 0.25 and next 0.5, the ends are 1.375 and 0.875 and the result
            // is 1.125. The last step ends at x1 itself.
            const float x1 = state[i] + (1 - now) * velocity[i];
            state[i] = last ? x1 : (state[i] + (-now) * velocity[i]) * (1 - next) + x1 * next;
        }
    }

    // Vocoder: the generated frames band-major and unscaled, the bucket's rest at the log floor.
    const auto melInput = Arrays::makeArray({1, D, bucket}, MLMultiArrayDataType::float32);
    // Already in the vocoder's unscaled log range, so the filler is not divided by featureScale.
    const float floorValue = std::log(Lux::logFloor);
    float* melValues = melInput->data<float>();
    // Turns the layout round, from D values per frame to one run of frames per band, and skips the
    // prompt. With P = 40, D = 100 and bucket 282, band 2 of generated frame 3 is read at 43 × 100
    // + 2 = 4302 and written at 2 × 282 + 3 = 567.
    for (int b = 0; b < D; ++b)
        for (int j = 0; j < bucket; ++j)
            melValues[std::size_t(b) * std::size_t(bucket) + std::size_t(j)] =
                j < G ? state[std::size_t(P + j) * D + std::size_t(b)] * (1.0f / Lux::featureScale) : floorValue;
    const std::string vocoderStage = "Vocoder" + std::to_string(bucket);
    // Requested only now, so an error in loading this vocoder surfaces after the solver has run.
    const auto vocoder = store_->vocoder(bucket);
    const auto vocoded = Arrays::predict(vocoderStage, *vocoder, {{"mel", coreml::MLFeatureValue(melInput)}});
    const auto audio = multiArrayOutput(*vocoded, "audio");
    if (!audio) throw LuxTtsError::inferenceFailed(vocoderStage, "no audio output");
    const auto length = audio->shape().empty() ? (long long)audio->count() : (long long)audio->shape().back();
    // Drops the sound of the filler frames and never asks for more than the model returned: at a
    // hop of 512, 150 frames keep at most 149 × 512 = 76288 samples.
    const auto n = std::size_t(std::max<long long>(0, std::min<long long>(length, (long long)(G - 1) * Lux::vocoderHop)));
    std::vector<float> samples(n);
    Arrays::readRows(*audio, samples, 1, n, vocoderStage);

    // Clamped before the loudness is undone. That factor is below 1, so the samples stay within
    // [-1, 1].
    for (float& sample : samples) sample = std::clamp(sample, -1.0f, 1.0f);
    if (rms < Lux::targetRms)
        for (float& sample : samples) sample *= rms / Lux::targetRms;
    logger_.info("LuxTTS synth: prompt " + std::to_string(P) + " frames, generated " + std::to_string(G) + " frames " +
                 "(bucket " + std::to_string(bucket) + "), " + std::to_string(n) + " samples @48kHz");
    return {std::move(samples), Lux::outputSampleRate, P, G, F, 0, 0};
}

}  // namespace velomir

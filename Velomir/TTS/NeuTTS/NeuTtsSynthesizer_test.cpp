/*
 * Exercises the synthesizer's static steps on small hand-made inputs, then its codec call through
 * a model backed by a lambda. The score tests hand sampleToken a seed state by reference and
 * compare it with SplitMix64, so both the chosen id and the number of random draws are pinned. The
 * generation test replaces the language model with callbacks that return fixed scores and record
 * how often, and at which position, they are called. The remaining tests feed arrays of an
 * unwanted type or size and expect a SynthesisError with an exact text.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/Foundation/SplitMix64.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Synth = NeuTtsSynthesizer;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr int endToken = 3;

// Scores over 8 ids: `favourite` highest, the end marker next unless `endFirst`.
std::vector<float> scores(int favourite, bool endFirst) {
    // The end marker is written last, so a favourite equal to endToken would lose its 5. With
    // endFirst the marker's 9 beats 5, otherwise its 4 comes second.
    std::vector<float> logits(8, 0.0f);
    logits[favourite] = 5.0f;
    logits[endToken] = endFirst ? 9.0f : 4.0f;
    return logits;
}

TEST(NeuTtsSynthesizer, TopOneTakesTheFirstHighestScoreAndStillDrawsOnce) {
    std::uint64_t state = 0;
    // Ids 1 and 2 tie at 7, and the lower id must win.
    EXPECT_EQ(Synth::sampleToken(std::vector<float>{1, 7, 7, 2}, 1, std::nullopt, state, 1.0f), 1);
    // The state grows by one increment per draw, so this equality proves a draw was made although
    // a single candidate leaves nothing to choose.
    EXPECT_EQ(state, SplitMix64::increment);
    EXPECT_EQ(Synth::sampleToken(std::vector<float>{1, 7, 7, 2}, 1, 1, state, 1.0f), 2);  // banned
    EXPECT_EQ(state, 2 * SplitMix64::increment);
    // temperature 0 reads as 1e-6: the highest of two candidates wins
    EXPECT_EQ(Synth::sampleToken(std::vector<float>{3, 3.5f}, 2, std::nullopt, state, 0.0f), 1);
}

TEST(NeuTtsSynthesizer, DrawsFollowTheSeededUniformOverTheWeights) {
    // Two equal candidates: the uniform picks the first below one half.
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 7777ull}) {
        // A second generator with the same seed predicts the draw, and its state must match
        // afterwards, which rules out an extra or a skipped draw.
        SplitMix64 reference(seed);
        const float u = static_cast<float>(reference.nextUniform53());
        std::uint64_t state = seed;
        const int drawn = Synth::sampleToken(std::vector<float>{2, 2, -50}, 2, std::nullopt, state, 1.0f);
        // Each of the two kept candidates weighs one half, and -50 falls outside the top two. A
        // uniform of 0.3 leaves -0.2 and gives id 0, while 0.7 leaves 0.2 and gives id 1; exactly
        // one half still belongs to id 0.
        EXPECT_EQ(drawn, u - 0.5f <= 0.0f ? 0 : 1) << seed;
        EXPECT_EQ(state, reference.state);
    }
}

TEST(NeuTtsSynthesizer, TheEndMarkerWaitsFiftyTokensAndTheCacheBoundsTheRest) {
    int steps = 0;
    // The marker scores highest at every step, so only the minimum length can hold it back.
    const auto endFirst = [&](int, int) {
        ++steps;
        return scores(5, true);
    };
    auto tokens = Synth::generateTokens(scores(5, true), 700, endToken, 1, 0, 1.0f, endFirst);
    // Fifty ordinary tokens come first, then the marker, which is kept in the result. The first
    // token is drawn from the scores passed in, so 51 tokens need only 50 steps.
    ASSERT_EQ(tokens.size(), 51u);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), endToken), 1);
    EXPECT_EQ(tokens.back(), endToken);
    EXPECT_EQ(steps, 50);

    std::vector<int> positions;
    const auto neverEnds = [&](int, int position) {
        positions.push_back(position);
        return scores(6, false);
    };
    tokens = Synth::generateTokens(scores(6, false), 1900, endToken, 1, 0, 1.0f, neverEnds);
    // Starting at 1900 leaves room for 147 tokens. The positions 1900 to 2046 also span 147, so
    // the last token is stepped too, unlike an end marker.
    EXPECT_EQ(tokens.size(), 2047u - 1900u);
    EXPECT_EQ(positions.front(), 1900);
    EXPECT_EQ(positions.back(), 2046);
}

TEST(NeuTtsSynthesizer, OutputsOfOtherTypesOrSizesAreMissingOutputs) {
    auto doubles = MLMultiArray::make({2}, MLMultiArrayDataType::float64);
    try {
        Synth::floatValues(*doubles);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test by itself.
        ADD_FAILURE();
    } catch (const Synth::SynthesisError& error) {
        EXPECT_STREQ(error.what(), "Model output 'unexpected dataType 65600' missing or has unexpected type");
    }
    auto halves = MLMultiArray::make({3}, MLMultiArrayDataType::float16);
    // Half floats are accepted and widened; the array was never filled, so only the count is
    // compared.
    EXPECT_EQ(Synth::floatValues(*halves).size(), 3u);

    coreml::MLState state({});
    auto shortKeys = MLMultiArray::make({4}, MLMultiArrayDataType::float32);
    try {
        // One array of four values stands for both keys and values. The error names the three
        // outputs together, not the one that was wrong.
        Synth::copyKvCache(state, *shortKeys, *shortKeys);
        ADD_FAILURE();
    } catch (const Synth::SynthesisError& error) {
        EXPECT_EQ(error.errorCase(), Synth::SynthesisError::Case::missingOutput);
        EXPECT_STREQ(error.what(), "Model output 'logits_last/kv_k/kv_v' missing or has unexpected type");
    }
}

TEST(NeuTtsSynthesizer, TheCodecGetsTheFirst2000CodesAndItsHalfFloatAudio) {
    std::vector<std::int32_t> received;
    coreml::MLModelDescription codec;
    codec.inputDescriptionsByName["codes"] = coreml::multiArrayFeature("codes", {1, 2000}, MLMultiArrayDataType::int32);
    NeuTtsModels models;
    models.codec = coreml::MLModel::make(
        coreml::makeFunctionBackend(codec, [&](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            const auto codes = in.featureValue("codes")->multiArrayValue();
            // The codes are copied out during the call, so the checks below do not depend on how
            // long the input array lives.
            received.assign(codes->data<std::int32_t>(), codes->data<std::int32_t>() + codes->count());
            auto audio = MLMultiArray::make({1, 2}, MLMultiArrayDataType::float16);
            // Both values are exact in half precision, which allows an exact comparison after the
            // round trip.
            writeFloat16(std::vector<float>{0.5f, -0.25f}, *audio);
            return std::map<std::string, coreml::MLFeatureValue>{{"audio", coreml::MLFeatureValue(audio)}};
        }));
    std::vector<int> codes(2100);
    // Each code equals its index, so a last received value of 1999 shows that the front was kept
    // and the final 100 codes were dropped.
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<int>(i);
    EXPECT_EQ(Synth(models).runCodec(codes), (std::vector<float>{0.5f, -0.25f}));
    ASSERT_EQ(received.size(), 2000u);
    EXPECT_EQ(received.back(), 1999);
}

}  // namespace
}  // namespace velomir

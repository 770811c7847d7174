/*
 * Pins the sampler's arithmetic and its use of the generator. Fixed seeds make each draw
 * repeatable, and loops over many seeds show which tokens can be drawn at all. Filters not under
 * test are switched off with neutral settings.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

TEST(ChatterboxSampler, PenaltyAndTemperatureRewriteTheLogits) {
    SplitMix64 random(1);
    std::vector<float> logits{3.0f, -3.0f, 0.0f, 1.0f};
    // Token 1 appears twice; penalised twice, its logit would end at -12 instead of -6.
    const std::vector<int> history{0, 1, 1, 2};
    sampleToken(logits, history, random, {.temperature = 1.0f, .repetitionPenalty = 2.0f, .minP = 0, .topP = 1});
    EXPECT_EQ(logits, (std::vector<float>{1.5f, -6.0f, 0.0f, 1.0f}));  // each history token once
    std::vector<float> cold{1.0f, 2.0f};
    sampleToken(cold, history, random, {.temperature = 0.0f, .repetitionPenalty = 1.0f, .minP = 0, .topP = 1});
    EXPECT_EQ(cold, (std::vector<float>{1e6f, 2e6f}));  // at or below 1e-6 counts as 1e-6
}

TEST(ChatterboxSampler, AForcedStopAlwaysWinsAndMinPAndNucleusDropTheTail) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SplitMix64 random(seed);
        // The gap of 65536 grows to 81920 at the default temperature of 0.8, so the other
        // probabilities underflow to exactly 0 and no seed can pick them.
        std::vector<float> logits(8194, -32768.0f);
        logits[6562] = 32768.0f;
        EXPECT_EQ(sampleToken(logits, std::vector<int>{6561}, random, {}), 6562);
    }
    // Probabilities 0.5, 0.3, 0.15, 0.05 (as logits): nucleus 0.9 keeps the first three.
    const std::vector<float> shape{std::log(0.5f), std::log(0.3f), std::log(0.15f), std::log(0.05f)};
    // The highest index drawn over 200 seeds must be exactly 2: index 3 never comes up, and index
    // 2 has not been dropped with it.
    int lastSeen = -1;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SplitMix64 random(seed);
        auto logits = shape;
        lastSeen = std::max(lastSeen, sampleToken(logits, {}, random,
                                                  {.temperature = 1, .repetitionPenalty = 1, .minP = 0, .topP = 0.9f}));
    }
    EXPECT_EQ(lastSeen, 2);
    // min-p 0.2 of a largest 0.5 drops everything below 0.1.
    lastSeen = -1;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SplitMix64 random(seed);
        auto logits = shape;
        lastSeen = std::max(lastSeen, sampleToken(logits, {}, random,
                                                  {.temperature = 1, .repetitionPenalty = 1, .minP = 0.2f, .topP = 1}));
    }
    EXPECT_EQ(lastSeen, 2);
}

TEST(ChatterboxSampler, DrawsFollowTheSeedAndWalkTheProbabilitiesInIndexOrder) {
    // The first uniform of seed 0 is 0.8833..., so it walks past 0.5 and 0.3 to index 2.
    SplitMix64 first(0);
    EXPECT_NEAR(ChatterboxRandom::uniform(first), 0.88331, 1e-5);
    SplitMix64 random(0);
    std::vector<float> logits{std::log(0.5f), std::log(0.3f), std::log(0.2f)};
    EXPECT_EQ(sampleToken(logits, {}, random, {.temperature = 1, .repetitionPenalty = 1, .minP = 0, .topP = 1}), 2);
    EXPECT_EQ(random.state, SplitMix64(0).state + SplitMix64::increment);  // one step per draw

    // Two generators with the same seed: b replays by hand the two uniforms that normal takes from
    // a, first u1 and then u2.
    SplitMix64 a(42), b(42);
    const float n = ChatterboxRandom::normal(a);
    const double u1 = b.nextUniform53(), u2 = b.nextUniform53();
    EXPECT_EQ(n, static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2)));
    EXPECT_EQ(a, b);  // two steps per normal value
}

}  // namespace
}  // namespace velomir

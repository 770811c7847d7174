/*
 * Pins down the shaping steps one by one and then the draw. The shaping tests start from settings
 * that change nothing and turn on what they check, comparing the result with short lists worked
 * out by hand. The draw tests use fixed seeds, so the expected index is known in advance.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

constexpr float cut = -std::numeric_limits<float>::infinity();

// topK 0 and 1 for the other three are the values at which shapeNanoLogits skips a step.
ChatterboxNanoSamplingSettings plain() { return {0, 1.0f, 1.0f, 1.0f}; }

std::vector<float> shaped(std::vector<float> logits, const ChatterboxNanoSamplingSettings& settings,
                          std::vector<int> history = {}) {
    shapeNanoLogits(logits, history, settings);
    return logits;
}

TEST(ChatterboxNanoSampler, TemperatureScalesOnlyAboveZeroAndNotAtOne) {
    for (const float temperature : {1.0f, 0.0f, -0.5f}) {
        auto settings = plain();
        settings.temperature = temperature;
        EXPECT_EQ(shaped({1, -2}, settings), (std::vector<float>{1, -2})) << temperature;
    }
    auto settings = plain();
    settings.temperature = 0.5f;
    EXPECT_EQ(shaped({1, -2}, settings), (std::vector<float>{2, -4}));
}

TEST(ChatterboxNanoSampler, TopKKeepsTiesAtTheThreshold) {
    // topK 2 keeps three entries because both 3s equal the threshold. 0 and 4, the list's size,
    // skip the cut.
    const std::vector<std::pair<int, std::vector<float>>> cases{
        {2, {5, 3, 3, cut}},
        {1, {5, cut, cut, cut}},
        {0, {5, 3, 3, 1}},
        {4, {5, 3, 3, 1}},
    };
    for (const auto& [topK, expected] : cases) {
        auto settings = plain();
        settings.topK = topK;
        EXPECT_EQ(shaped({5, 3, 3, 1}, settings), expected) << topK;
    }
}

TEST(ChatterboxNanoSampler, TheNucleusEndsAtTheEntryThatReachesTopP) {
    // Logs of probabilities that add up to 1, out of order. Taken by size the mass runs 0.5, 0.8,
    // 0.95, so 0.15 is the entry that reaches 0.9 and only 0.05 is cut.
    const std::vector<float> logits{std::log(0.15f), std::log(0.5f), std::log(0.05f), std::log(0.3f)};
    auto settings = plain();
    settings.topP = 0.9f;
    const auto kept = shaped(logits, settings);
    EXPECT_EQ(kept[0], logits[0]);
    EXPECT_EQ(kept[1], logits[1]);
    EXPECT_EQ(kept[2], cut);
    EXPECT_EQ(kept[3], logits[3]);
    settings.topP = 0.0f;
    EXPECT_EQ(shaped(logits, settings), (std::vector<float>{cut, logits[1], cut, cut}));
}

TEST(ChatterboxNanoSampler, ThePenaltyReweighsEachHistoryTokenOnceAfterTheCuts) {
    auto settings = plain();
    settings.repetitionPenalty = 1.2f;
    // Token 0 occurs three times, yet 2.4 is divided by 1.2 only once. Token 3 is not in the
    // history and keeps its 7.
    const auto penalized = shaped({2.4f, -1.0f, 0.0f, 7.0f}, settings, {0, 1, 2, 0, 0});
    EXPECT_FLOAT_EQ(penalized[0], 2.0f);
    EXPECT_FLOAT_EQ(penalized[1], -1.2f);
    EXPECT_EQ(penalized[2], 0.0f);
    EXPECT_EQ(penalized[3], 7.0f);
    // The cut leaves only the 9, which the penalty then lowers to 7.5; token 0 is in the history
    // too but stays at −∞.
    settings.topK = 1;
    const auto afterCut = shaped({1, 9}, settings, {0, 1});
    EXPECT_EQ(afterCut[0], cut);
    EXPECT_FLOAT_EQ(afterCut[1], 7.5f);
}

TEST(ChatterboxNanoSampler, DrawsWithOneUniformWalkedInIndexOrder) {
    // Seed 0's first uniform is 0.8834...: it lands in the last of four and the
    // ninth of ten equal entries.
    for (const auto& [size, expected] : std::vector<std::pair<std::size_t, int>>{{4, 3}, {10, 8}}) {
        // Four equal weights add up to 4, and 4 × 0.8834 is about 3.53, which is used up in the
        // fourth entry, index 3.
        SplitMix64 random(0);
        std::vector<float> logits(size, 0.0f);
        EXPECT_EQ(sampleNanoToken(logits, {}, random, plain()), expected);
        SplitMix64 second(0);
        second.next();
        EXPECT_EQ(random.next(), second.next());  // one step a draw
    }
    SplitMix64 random(7);
    // A single candidate is drawn whatever the uniform is, even with the penalty applied to it.
    std::vector<float> lonely{cut, cut, 3.0f, cut};
    EXPECT_EQ(sampleNanoToken(lonely, std::vector<int>{2}, random, {1000, 0.8f, 0.95f, 1.2f}), 2);
    // No weight is positive here, so the fallback index 0 comes back.
    std::vector<float> none{cut, cut};
    EXPECT_EQ(sampleNanoToken(none, {}, random, plain()), 0);
}

}  // namespace
}  // namespace velomir

/*
 * Checks the stage names and the joining rules on hand-made values, with no model or download
 * involved. The two chunks differ in rate, vocoder flag and timing fields, so each joining rule
 * shows in the result.
 */
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(KokoroAneSynthesisTypesTest, StagesComeOnlyFromTheirExactNamesAndNameTheirBundles) {
    EXPECT_EQ(fromRawValue<KokoroAneStage>("postAlbert"), KokoroAneStage::postAlbert);
    // The capitalised form is a v3 timing key, not a stage's raw value; the lookup is
    // case-sensitive.
    EXPECT_EQ(fromRawValue<KokoroAneStage>("Albert"), std::nullopt);
    EXPECT_EQ(fromRawValue<KokoroAneStage>("post_albert"), std::nullopt);
    EXPECT_EQ(modelFileName(KokoroAneStage::noise), "KokoroNoise_v2.mlmodelc");
    EXPECT_EQ(allCases<KokoroAneStage>().size(), 7u);
}

TEST(KokoroAneSynthesisTypesTest, ConcatenationJoinsArraysAndSumsCountsAndTimings) {
    const auto empty = KokoroAneSynthesisResult::concatenate({});
    EXPECT_TRUE(empty.samples.empty());
    EXPECT_EQ(empty.sampleRate, 24000);
    EXPECT_FALSE(empty.usedFastVocoder);
    EXPECT_EQ(empty.timings, KokoroAneStageTimings{});

    KokoroAneSynthesisResult a, b;
    a.samples = {1, 2};
    // Differs from the default 24000 that b keeps, which shows that the first chunk's rate wins.
    a.sampleRate = 22050;
    a.inputIds = {0, 5, 0};
    a.predictedDurations = {1, 2, 1};
    a.encoderTokens = 3, a.acousticFrames = 4, a.usedFastVocoder = true;
    a.timings.albert = 12.5, a.timings.tail = 3;
    b.samples = {3};
    b.inputIds = {0, 0};
    b.predictedDurations = {2, 2};
    b.encoderTokens = 2, b.acousticFrames = 4;
    b.timings.albert = 1, b.timings.generator = 2;
    b.normalizedText = "x", b.phonemes = "y";
    const auto joined = KokoroAneSynthesisResult::concatenate({a, b});
    EXPECT_EQ(joined.samples, (std::vector<float>{1, 2, 3}));
    // The boundary zeros of both chunks stay, so ids and durations keep equal lengths, five each.
    EXPECT_EQ(joined.inputIds, (std::vector<std::int32_t>{0, 5, 0, 0, 0}));
    EXPECT_EQ(joined.predictedDurations.size(), 5u);
    EXPECT_EQ(joined.sampleRate, 22050);
    EXPECT_EQ(joined.encoderTokens, 5);
    EXPECT_EQ(joined.acousticFrames, 8);
    EXPECT_FALSE(joined.usedFastVocoder);
    EXPECT_EQ(joined.timings.albert, 13.5);
    // 15.5 from a (12.5 + 3) plus 3 from b (1 + 2).
    EXPECT_EQ(joined.timings.total(), 18.5);
    EXPECT_EQ(a.timings.total(), 15.5);
    // b had both texts set, so this shows that they are dropped, not carried over.
    EXPECT_EQ(joined.normalizedText, std::nullopt);
    EXPECT_EQ(joined.phonemes, "");
}

}  // namespace
}  // namespace velomir

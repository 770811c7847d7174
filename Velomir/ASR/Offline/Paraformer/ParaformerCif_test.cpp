#include "Velomir/ASR/Offline/Paraformer/ParaformerCif.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerConfig.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerTimestamps.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// Three frames far enough apart that any mixing of them shows.
const FloatRows kFrames = {{1.0f, 10.0f}, {100.0f, 1000.0f}, {10000.0f, 100000.0f}};

void expectRows(const FloatRows& actual, const FloatRows& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "row " << i;
        for (std::size_t d = 0; d < actual[i].size(); ++d)
            EXPECT_NEAR(actual[i][d], expected[i][d], 1e-3f * std::abs(expected[i][d]) + 1e-5f) << i << "," << d;
    }
}

TEST(ParaformerCif, FiresOneEmbeddingPerWholeWeight) {
    // 0.5 x0 + 0.5 x1; the 0.1 left of x1 and the tail's 0.45 stay below the threshold.
    expectRows(cifIntegrate(kFrames, std::vector<float>{0.5f, 0.6f, 0.3f}), {{50.5f, 505.0f}});
    // The remainder 0.1 x1 + 0.5 x2 (0.6) is fired by the zero tail frame.
    expectRows(cifIntegrate(kFrames, std::vector<float>{0.5f, 0.6f, 0.5f}), {{50.5f, 505.0f}, {5010.0f, 50100.0f}});
    EXPECT_TRUE(cifIntegrate({}, {}).empty());
    // A weight past 2 fires on its own step and again on the tail step.
    expectRows(cifIntegrate({{2.0f, 3.0f}}, std::vector<float>{2.3f}), {{2.0f, 3.0f}, {2.6f, 3.9f}});
    EXPECT_THROW(cifIntegrate(kFrames, std::vector<float>{0.5f, 0.5f}), std::invalid_argument);
    EXPECT_THROW(cifIntegrate({{1.0f, 2.0f}, {1.0f}}, std::vector<float>{0.5f, 0.5f}), std::invalid_argument);
}

TEST(ParaformerCif, FirePositionsTakeOneOffTheSumEachTime) {
    EXPECT_EQ(firePositions(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}, 0.9999f), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(firePositions(std::vector<float>{2.5f, 0.0f, 0.0f}, 0.9999f), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(firePositions({}, 0.9999f).empty());
}

TEST(ParaformerTimestamps, EnergyAndItsStatistics) {
    EXPECT_EQ(percentile(std::vector<float>{3, 1, 2, 4}, 0.5f), 2.0f);
    EXPECT_EQ(percentile(std::vector<float>{3, 1, 2, 4}, 1.0f), 4.0f);
    EXPECT_EQ(percentile({}, 0.5f), 0.0f);
    const std::vector<float> values{1, 2, 3, 4};
    EXPECT_EQ(movingAverage(values, 3), (std::vector<float>{1.5f, 2, 3, 3.5f}));
    for (int window : {1, 4, 9}) EXPECT_EQ(movingAverage(values, window), values) << window;
    EXPECT_TRUE(frameRms(std::vector<float>(159, 0.5f), 16000, 0.01).empty());
    EXPECT_EQ(frameRms(std::vector<float>(160, 0.5f), 16000, 0.01), std::vector<float>{0.5f});  // exactly one frame
    std::vector<float> samples(330, 0.5f);
    for (std::size_t n = 160; n < 320; ++n) samples[n] = n % 2 ? 0.3f : -0.3f;
    const auto energies = frameRms(samples, 16000, 0.01);
    ASSERT_EQ(energies.size(), 2u);  // the last 10 samples are dropped
    EXPECT_NEAR(energies[0], 0.5f, 1e-6f);
    EXPECT_NEAR(energies[1], 0.3f, 1e-6f);
}

void expectSegments(const std::vector<TimestampedSegment>& actual, const std::vector<TimestampedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-9) << actual[i].text;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-9) << actual[i].text;
    }
}

TEST(ParaformerTimestamps, WithoutLoudFramesSpansFollowEachOther) {
    // Five weights of a third fire five times (at 0.04 .. 0.28 s): one per token and the close.
    const std::vector<float> alphas(5, 1.0f / 3.0f);
    const std::vector<float> silence(8000, 0.0f);  // 0.5 s
    // Spans: "▁" [0, 0.1], "he@@" [0.1, 0.2], "▁llo" [0.2, 0.3], "▁world" [0.3, 0.5] (0.4 s cut at
    // the clip's end); the lone mark gives nothing, the pieces one word.
    expectSegments(timestampedSegments({"\u2581", "he@@", "\u2581llo", "\u2581world"}, alphas, silence),
                   {{0.1, 0.3, "hello"}, {0.3, 0.5, "world"}});
    // Weights that fire twice for two tokens are rescaled by 3 / 2.25 to fire at 0.14, 0.28 and
    // 0.36 s; the last token runs to its next fire, its gap (0.22 s to the clip's end) beyond 0.1.
    expectSegments(timestampedSegments({"a", "b"}, std::vector<float>(6, 0.1f), silence),
                   {{0.0, 0.14, "a"}, {0.14, 0.36, "b"}});
    EXPECT_TRUE(timestampedSegments({}, alphas, silence).empty());
    EXPECT_TRUE(timestampedSegments({"a"}, {}, silence).empty());  // one fire (the tail's) is not a span
    // A piece waiting for its continuation at the end keeps what it has.
    expectSegments(timestampedSegments({"\u2581a", "b@@"}, std::vector<float>(3, 1.0f / 3.0f), silence),
                   {{0.0, 0.1, "a"}, {0.1, 0.5, "b"}});
}

TEST(ParaformerTimestamps, LoudFramesPlaceTheToken) {
    std::vector<float> samples(16000, 0.0f);
    for (std::size_t n = 800; n < 2400; ++n) samples[n] = n % 2 ? 0.5f : -0.5f;  // 0.05 to 0.15 s
    // The averaged energy is loud in frames 4 to 15.
    expectSegments(timestampedSegments({"\u2581hi"}, std::vector<float>(2, 1.0f / 3.0f), samples), {{0.04, 0.15, "hi"}});
}

TEST(ParaformerConfig, FramesPadToTheFirstBucketThatHoldsThem) {
    const std::pair<std::int64_t, int> cases[] = {{0, 128}, {100, 128}, {128, 128}, {129, 256}, {512, 512},
                                                  {513, 1024}, {1801, 1800}};
    for (const auto& [frames, bucket] : cases) EXPECT_EQ(ParaformerConfig::bucket(frames), bucket) << frames;
}

}  // namespace
}  // namespace velomir

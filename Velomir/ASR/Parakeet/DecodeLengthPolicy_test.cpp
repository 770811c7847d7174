/*
 * Checks the four length-policy functions against small tables, with rows on both sides of their
 * limits. The inputs are built in memory, so no model or audio file is needed.
 */
#include "Velomir/ASR/Parakeet/DecodeLengthPolicy.hpp"

#include "Velomir/ASR/TdtHypothesis.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velomir {
namespace {

TEST(DecodeLengthPolicyTest, NamesJoinTheSetFlagsInOrder) {
    // The plain integers convert to policies through the implicit constructor. Row 3 has a name
    // although it is never used as a retry.
    const std::pair<int, std::string> rows[] = {
        {0, "actual"},
        {1, "encoderFull"},
        {2, "preprocessorFull"},
        {3, "encoderFull+preprocessorFull"},
        {4, "trimmedTail"},
        {5, "encoderFull+trimmedTail"},
        {6, "preprocessorFull+trimmedTail"},
        {8, "actual"},  // unknown bits are ignored
    };
    for (const auto& [policy, text] : rows) EXPECT_EQ(describeLengthPolicy(policy), text) << policy;
}

TEST(DecodeLengthPolicyTest, TrimmedTailDropsAFifthOfASecondButKeepsTwoSecondsInWholeFrames) {
    // 33000 less 3200 is 29800, which the floor lifts to 32000. 240000 gives 236800, already 185
    // whole frames, so nothing is rounded off.
    const std::pair<int, int> rows[] = {{100000, 96000}, {33000, 32000}, {32000, 32000}, {240000, 236800}};
    for (const auto& [valid, trimmed] : rows) EXPECT_EQ(trimmedTailLength(valid), trimmed) << valid;
}

TEST(DecodeLengthPolicyTest, SpeechEnergyNeedsTwoSecondsAtTheThreshold) {
    struct Row {
        size_t count;
        float level;
        std::int64_t length;
        bool expected;
    };
    const Row rows[] = {
        {40000, 0.5f, 20000, false},    // only the first 20,000 samples count
        {32000, 0.0031f, 32000, true},
        {32000, 0.0029f, 32000, false},
        {31999, 0.5f, 40000, false},    // the samples run out first
        {48000, 0.003f, 1000000, true},  // exactly at the threshold
    };
    for (const auto& row : rows) {
        // All samples have the same value, so their root mean square is that level and the rows
        // can sit close to 0.003.
        const std::vector<float> samples(row.count, row.level);
        EXPECT_EQ(hasSpeechEnergy(samples, row.length), row.expected) << row.count << " " << row.level;
    }
}

TEST(DecodeLengthPolicyTest, ARetryIsTrustedWithTwoTokensAtSeventyPercent) {
    struct Row {
        std::vector<int> tokens;
        std::vector<float> confidences;
        bool expected;
    };
    // The second row's mean is 0.695, just too low. The third passes with a mean of 0.75 although
    // one token is at 0.6: the mean decides, not the weakest token.
    const Row rows[] = {
        {{1}, {1.0f}, false},
        {{1, 2}, {0.7f, 0.69f}, false},
        {{1, 2, 3, 4}, {0.9f, 0.8f, 0.7f, 0.6f}, true},
        {{1, 2}, {0.7f, 0.7f}, true},
        {{1, 2}, {}, false},
    };
    for (const auto& row : rows) {
        TdtHypothesis hypothesis;
        hypothesis.ySequence = row.tokens;
        hypothesis.tokenConfidences = row.confidences;
        EXPECT_EQ(isHighConfidenceHypothesis(hypothesis), row.expected) << row.tokens.size();
    }
}

}  // namespace
}  // namespace velomir

// Span planning and stitching of long LuxTTS texts.
#include "Velomir/TTS/LuxTTS/LuxTtsContinuation.hpp"

#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSignals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace velomir {
namespace {

namespace Lc = LuxTtsContinuation;
using testing::toneBursts;

// The ids are small, while `ids` counts up from 100, so its filler tokens never become a space,
// comma or stop by accident.
constexpr std::int32_t kSpace = 1, kComma = 2, kStop = 3, kWord = 9;
const Lc::TokenSet kPauses{kComma, kStop};
// A space may end a span but is no pause; the two sets differ by exactly that id.
const Lc::TokenSet kBreaks{kComma, kStop, kSpace};

// The values are distinct and consecutive, so comparing joined spans with the input also shows a
// lost, repeated or reordered token.
std::vector<std::int32_t> ids(std::size_t count, std::int32_t first = 100) {
    std::vector<std::int32_t> tokens(count);
    std::iota(tokens.begin(), tokens.end(), first);
    return tokens;
}

TEST(LuxTtsContinuation, SpanTokenLimitTakesTheSmallestBound) {
    struct Case { long long frames, tokens; double speed; int limit; };
    // Speed 2 halves the frames per token: 200 / 20 = 10 becomes 5, and 468 / 5 = 93.6 is cut to
    // 93. With 10 frames for 20 tokens the budget alone would allow 936, so the cap of 102
    // decides.
    for (const auto& c : std::vector<Case>{{60, 10, 1.0, 78},   // floor(468 / 6)
                                           {60, 250, 1.0, 5},   // 255 - 250
                                           {60, 300, 1.0, 1},   // negative, raised to 1
                                           {200, 20, 1.0, 46},  // floor(468 / 10)
                                           {200, 20, 2.0, 93},
                                           {10, 20, 1.0, 102},  // the span maximum
                                           {0, 20, 1.0, 102},   // no estimate without frames
                                           {60, 10, 0.0, 102}}) // nor without a speed
        EXPECT_EQ(Lc::spanTokenLimit(c.frames, c.tokens, c.speed), c.limit) << c.frames << " " << c.tokens;
}

std::vector<std::size_t> lengths(const std::vector<Lc::Span>& spans) {
    std::vector<std::size_t> result;
    for (const auto& span : spans) result.push_back(span.size());
    return result;
}

TEST(LuxTtsContinuation, BalancedSpansSplitEvenlyAndPreferBreaks) {
    EXPECT_TRUE(Lc::balancedSpans({}, 4, kBreaks).empty());
    EXPECT_EQ(lengths(Lc::balancedSpans(ids(4), 4, kBreaks)), (std::vector<std::size_t>{4}));
    // ceil(10 / 4) = 3 spans; even cuts would lie at 3.33 and 6.67, and the whole-number cuts 3
    // and 7 give 3, 4 and 3 tokens.
    EXPECT_EQ(lengths(Lc::balancedSpans(ids(10), 4, {})), (std::vector<std::size_t>{3, 4, 3}));

    // The ideal cut (5 of 10) stays when the token before it is a break.
    auto tokens = ids(10);
    // A cut is judged by the last token of the span it closes, so index 4 serves cut 5.
    tokens[4] = kSpace;
    EXPECT_EQ(lengths(Lc::balancedSpans(tokens, 8, kBreaks)), (std::vector<std::size_t>{5, 5}));
    // The nearest qualifying cut; of two at equal distance the earlier.
    tokens = ids(10);
    tokens[2] = kSpace;  // cut 3, two from the ideal
    tokens[3] = kComma;  // cut 4, one before it
    tokens[5] = kStop;   // cut 6, one after it
    EXPECT_EQ(lengths(Lc::balancedSpans(tokens, 8, kBreaks)), (std::vector<std::size_t>{4, 6}));

    // 60 tokens at most 46 a span: cut searched in 19 .. 41 around 30, here a space before 35.
    tokens = ids(60);
    tokens[34] = kSpace;
    // A quarter of 46, rounded down, is the reach of 11 on either side of 30. Cut 35 leaves 35 and
    // 25 tokens, both within the maximum.
    const auto spans = Lc::balancedSpans(tokens, 46, kBreaks);
    EXPECT_EQ(lengths(spans), (std::vector<std::size_t>{35, 25}));
    EXPECT_EQ(spans[0].back(), kSpace);
}

TEST(LuxTtsContinuation, BalancedSpansNeverExceedTheMaximumNorLeaveOneEmpty) {
    // Where n is a multiple of the maximum, every span must be full and no break may move a cut:
    // 12 tokens at 4 allow only 4, 4, 4. Other sizes leave some slack.
    for (std::size_t n = 1; n <= 60; ++n)
        for (int maximum = 1; maximum <= 12; ++maximum) {
            auto tokens = ids(n);
            for (std::size_t i = 0; i < n; i += 5) tokens[i] = kSpace;
            const auto spans = Lc::balancedSpans(tokens, maximum, kBreaks);
            // Division rounded up: 10 tokens at 4 give 13 / 4 = 3. ASSERT ends the test at the
            // first wrong count, where EXPECT would go on through the remaining sizes.
            ASSERT_EQ(spans.size(), (n + std::size_t(maximum) - 1) / std::size_t(maximum)) << n << " " << maximum;
            std::vector<std::int32_t> joined;
            for (const auto& span : spans) {
                EXPECT_FALSE(span.empty());
                EXPECT_LE(span.size(), std::size_t(maximum));
                joined.insert(joined.end(), span.begin(), span.end());
            }
            EXPECT_EQ(joined, tokens);
        }
}

TEST(LuxTtsContinuation, TextPausePositionsCountEllipsesQuotesAndBrackets) {
    EXPECT_EQ(Lc::textPausePositions("Wait...and see"), (std::vector<double>{4.0 / 14}));
    EXPECT_EQ(Lc::textPausePositions("abcd...efghij"), (std::vector<double>{4.0 / 13}));
    // The ellipsis is one character of three, although it takes three bytes in UTF-8; positions
    // count characters.
    EXPECT_EQ(Lc::textPausePositions("a…b"), (std::vector<double>{1.0 / 3}));
    EXPECT_TRUE(Lc::textPausePositions("a..b").empty());
    // A longer run of dots is still one pause, placed at its first dot.
    EXPECT_EQ(Lc::textPausePositions("a....b"), (std::vector<double>{1.0 / 6}));
    EXPECT_EQ(Lc::textPausePositions("«x» (y)"), (std::vector<double>{0, 2.0 / 7, 4.0 / 7, 6.0 / 7}));
    // Commas, stops and exclamation marks add nothing here, since they reach the spans as tokens
    // and would otherwise be counted twice.
    EXPECT_TRUE(Lc::textPausePositions("Hello, world. Fine!").empty());
}

TEST(LuxTtsContinuation, PausesGoToTheSpanHoldingTheirShare) {
    EXPECT_TRUE(Lc::distributePauses({}, std::vector<double>{0.5}).empty());
    // Half of 10 tokens is 5, the first token of the second span; 0.49 gives 4.9 and stays in the
    // first.
    EXPECT_EQ(Lc::distributePauses(std::vector<int>{5, 5}, std::vector<double>{0.5, 0.49}), (std::vector<int>{1, 1}));
    // Position 1.0 lies just past the last token and still counts for the last span.
    EXPECT_EQ(Lc::distributePauses(std::vector<int>{5, 5}, std::vector<double>{1.0, 0.0}), (std::vector<int>{1, 1}));
    // Spans without tokens hold no share, so the pause is dropped.
    EXPECT_EQ(Lc::distributePauses(std::vector<int>{0, 0}, std::vector<double>{0.5}), (std::vector<int>{0, 0}));
    EXPECT_EQ(Lc::distributePauses(std::vector<int>{3, 3, 4}, std::vector<double>{0.1, 0.2, 0.95}),
              (std::vector<int>{2, 0, 1}));
}

TEST(LuxTtsContinuation, InteriorPausesAndPauseEndings) {
    const std::vector<std::int32_t> twoWords{kWord, kComma, kSpace, kWord, kStop, kSpace};
    EXPECT_EQ(Lc::interiorPauseCount(twoWords, kPauses, kBreaks), 1);
    EXPECT_TRUE(Lc::endsAtPause(twoWords, kPauses, kBreaks));
    // Every token is a break, so trimming the end leaves nothing, and the comma and stop do not
    // count as interior.
    EXPECT_EQ(Lc::interiorPauseCount(std::vector<std::int32_t>{kComma, kSpace, kStop}, kPauses, kBreaks), 0);
    // Without break ids nothing is trimmed, and the closing stop counts beside the comma.
    EXPECT_EQ(Lc::interiorPauseCount(twoWords, kPauses, {}), 2);
    EXPECT_FALSE(Lc::endsAtPause(std::vector<std::int32_t>{kWord, kComma, kWord, kSpace}, kPauses, kBreaks));
    EXPECT_FALSE(Lc::endsAtPause(std::vector<std::int32_t>{kSpace, kSpace}, kPauses, kBreaks));
    EXPECT_FALSE(Lc::endsAtPause({}, kPauses, kBreaks));
}

TEST(LuxTtsContinuation, SpeechRunsAndPauses) {
    EXPECT_TRUE(Lc::speechRuns(std::vector<float>(48000, 0.0f), 48000).runs.empty());
    // Empty input gives the default record with window size 1, while the 100 samples below,
    // shorter than a window, still report 48000 / 100 = 480.
    EXPECT_EQ(Lc::speechRuns({}, 48000), (Lc::SpeechRuns{}));
    EXPECT_EQ(Lc::speechRuns(std::vector<float>(100, 1.0f), 48000).windowSize, 480u);

    EXPECT_TRUE(Lc::speechRuns(toneBursts(500, {{100, 140}}), 48000).runs.empty());  // 4 windows < 5
    const auto one = Lc::speechRuns(toneBursts(500, {{100, 150}}), 48000);
    EXPECT_EQ(one.runs, (std::vector<std::pair<std::size_t, std::size_t>>{{10, 15}}));

    // Seven silent windows lie between the runs, one short of the eight that make a pause; the
    // gaps of 80 and 90 ms below both count.
    EXPECT_EQ(Lc::speechRuns(toneBursts(1000, {{100, 300}, {370, 600}}), 48000).pauseCount(48000), 0);  // 70 ms
    const auto apart = Lc::speechRuns(toneBursts(1000, {{100, 300}, {380, 600}, {690, 990}}), 48000);
    EXPECT_EQ(apart.runs.size(), 3u);
    EXPECT_EQ(apart.pauseCount(48000), 2);
    // A run reaching the end is closed there.
    EXPECT_EQ(Lc::speechRuns(toneBursts(200, {{100, 200}}), 48000).runs.back().second, 20u);
}

TEST(LuxTtsContinuation, CrossfadedAppendAndPromptFitting) {
    std::vector<float> output;
    Lc::appendCrossfaded(std::vector<float>{1, 2}, output, 1440);
    EXPECT_EQ(output, (std::vector<float>{1, 2}));
    Lc::appendCrossfaded({}, output, 1440);
    EXPECT_EQ(output, (std::vector<float>{1, 2}));
    // A single overlapping sample takes equal parts of both sides: (2 + 4) / 2 = 3.
    Lc::appendCrossfaded(std::vector<float>{4, 5}, output, 1);
    EXPECT_EQ(output, (std::vector<float>{1, 3, 5}));

    std::vector<float> ones(500, 1.0f);
    // The overlap is limited to the 500 samples already there, so the length is 500 + 1000 - 500.
    // The new slice's weight at i is i / 499, from 0 at the first sample to 1 at the last.
    Lc::appendCrossfaded(std::vector<float>(1000, 0.0f), ones, 1440);
    ASSERT_EQ(ones.size(), 1000u);
    EXPECT_FLOAT_EQ(ones[0], 1.0f);
    EXPECT_NEAR(ones[250], 1.0f - 250.0f / 499.0f, 1e-6);
    EXPECT_FLOAT_EQ(ones[499], 0.0f);

    std::vector<float> prompt(300, 1.0f);
    Lc::fitPrompt(prompt, 2);
    EXPECT_EQ(prompt.size(), 512u);
    EXPECT_EQ(prompt[299], 1.0f);
    EXPECT_EQ(prompt[300], 0.0f);
    Lc::fitPrompt(prompt, 1);
    EXPECT_EQ(prompt.size(), 256u);
    Lc::fitPrompt(prompt, 0);
    EXPECT_TRUE(prompt.empty());
}

}  // namespace
}  // namespace velomir

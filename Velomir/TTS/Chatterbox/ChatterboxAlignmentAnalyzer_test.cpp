/*
 * Feeds the analyzer rows with a single attention peak and checks what happens to the stop logit
 * and the tracked position. Some tests set currFramePos and textPosition directly, to start late
 * in a text without the steps that lead there.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

constexpr int textStart = 4, eos = 5;

// A row over the keys up to the text's end with `value` at text column `column`.
std::vector<float> peakAt(int columns, int column, float value = 1.0f) {
    std::vector<float> row(static_cast<std::size_t>(textStart + columns), 0.0f);
    row[static_cast<std::size_t>(textStart + column)] = value;
    return row;
}

// The logits start at zero on each call, so a stop logit still at 0.0 means the analyzer left it
// alone.
std::vector<float> step(ChatterboxAlignmentAnalyzer& analyzer, const std::vector<float>& row,
                        std::optional<int> token) {
    std::vector<float> logits(8, 0.0f);
    analyzer.step(logits, {row}, token);
    return logits;
}

// Index 0 stands in for the other logits, which a forced stop pushes down together.
bool forcedStop(const std::vector<float>& logits) { return logits[eos] == 32768.0f && logits[0] == -32768.0f; }

TEST(ChatterboxAlignmentAnalyzer, ARepeatedTokenAfterAnEarlierOneForcesTheStop) {
    // Three columns complete on the first step and are never suppressed, which leaves repetition
    // as the cause under test.
    ChatterboxAlignmentAnalyzer repeated(textStart, textStart + 3, eos);
    EXPECT_FALSE(forcedStop(step(repeated, peakAt(3, 0), 6561)));
    EXPECT_FALSE(forcedStop(step(repeated, peakAt(3, 0), 100)));
    EXPECT_TRUE(forcedStop(step(repeated, peakAt(3, 0), 100)));

    ChatterboxAlignmentAnalyzer alternating(textStart, textStart + 3, eos);
    // 100 comes back, but not directly after itself. The tail sum in column 0 stays below 5.0 over
    // these few rows.
    for (const int token : {6561, 100, 200, 100}) EXPECT_FALSE(forcedStop(step(alternating, peakAt(3, 0), token)));
    step(alternating, peakAt(3, 0), std::nullopt);  // no token: nothing appended
    EXPECT_EQ(alternating.generatedTokens, (std::vector<int>{6561, 100, 200, 100}));
}

TEST(ChatterboxAlignmentAnalyzer, TheStopIsSuppressedUntilTheNewestRowReachesTheTextsEnd) {
    ChatterboxAlignmentAnalyzer analyzer(textStart, textStart + 10, eos);
    // The mask: on the first step only column 0 may hold attention.
    EXPECT_EQ(step(analyzer, peakAt(10, 5), 6561)[eos], -32768.0f);
    // The peak in column 5 was masked away, so the row reads as position 0 and the stop is
    // suppressed.
    EXPECT_EQ(analyzer.alignment.back(), std::vector<float>(10, 0.0f));
    // On pass i the mask has just opened column i, so each peak is visible and moves the position
    // by one. The tokens differ to keep repetition out.
    for (int i = 1; i < 7; ++i) step(analyzer, peakAt(10, i), 10 + i);
    EXPECT_EQ(analyzer.textPosition, 6);
    EXPECT_FALSE(analyzer.complete);
    EXPECT_EQ(step(analyzer, peakAt(10, 7), 20)[eos], 0.0f);  // 7 = S − 3: allowed, and complete now
    EXPECT_TRUE(analyzer.complete);
    // One masked row, six from the loop and the completing one make 8.
    EXPECT_EQ(analyzer.completedAt, 8);

    ChatterboxAlignmentAnalyzer shortText(textStart, textStart + 5, eos);
    EXPECT_EQ(step(shortText, peakAt(5, 0), 6561)[eos], 0.0f);  // S ≤ 5: never suppressed
}

TEST(ChatterboxAlignmentAnalyzer, JumpsTooFarAheadOrBackAreIgnored) {
    // Differences of +7, +6, -3 and -4: both edges of the accepted window and the first value
    // beyond each.
    const struct {
        int from, to;
        int expected;
    } rows[] = {{2, 9, 2}, {2, 8, 8}, {6, 3, 3}, {6, 2, 6}};
    for (const auto& row : rows) {
        ChatterboxAlignmentAnalyzer analyzer(textStart, textStart + 12, eos);
        analyzer.currFramePos = 11;  // nothing masked
        analyzer.textPosition = row.from;
        step(analyzer, peakAt(12, row.to), std::nullopt);
        EXPECT_EQ(analyzer.textPosition, row.expected) << row.from << " -> " << row.to;
    }
}

TEST(ChatterboxAlignmentAnalyzer, ALongTailAfterCompletionForcesTheStop) {
    ChatterboxAlignmentAnalyzer analyzer(textStart, textStart + 10, eos);
    // Opens all ten columns. Starting at 7 makes the peak at 9 a jump of 2; from 0 it would be
    // ignored and the text would not complete.
    analyzer.currFramePos = 9;
    analyzer.textPosition = 7;
    EXPECT_FALSE(forcedStop(step(analyzer, peakAt(10, 9), 1)));  // completes: no rows examined yet
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(forcedStop(step(analyzer, peakAt(10, 9), 2 + i)));
    // Brings column 9 to 5.0, which meets the limit exactly; token 10 differs from the preceding
    // 5, so repetition plays no part.
    EXPECT_TRUE(forcedStop(step(analyzer, peakAt(10, 9), 10)));  // the fifth row in column 9
}

}  // namespace
}  // namespace velomir

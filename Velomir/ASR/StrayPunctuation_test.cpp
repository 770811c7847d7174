#include "Velomir/ASR/StrayPunctuation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir {
namespace {

// Pieces as the v3 vocabulary writes them: the word mark U+2581, a lone apostrophe with and
// without it, sentence marks.
const TokenVocabulary& v3Pieces() {
    static const TokenVocabulary pieces = {
        {1, "\u2581heavy"}, {2, "\u2581ra"}, {3, "in"}, {4, "."}, {5, "\u2581'"}, {6, "\u2581I"}, {7, "'"},
        {8, "clock"}, {9, "\u2581o"}, {10, "?"}, {11, "\u2581\u00bf"}, {12, "Qu"}, {13, "\u00e9"}, {14, ","},
        {15, "\u2581-"}, {16, "\u3002"}, {17, "\u2581$"}, {18, "\u2581"}, {19, "$"}, {20, "5"}};
    return pieces;
}

std::string withoutStrays(const std::vector<int>& ids) {
    std::vector<int> left = ids;
    removeMarked(left, strayPunctuationTokens(ids, v3Pieces()));
    return displayText(v3Pieces(), left);
}

TEST(StrayPunctuationTest, PunctuationAloneBetweenSentencesIsLeftOut) {
    struct Case {
        std::vector<int> ids;
        const char* text;
    } const cases[] = {
        // between two sentences, alone or after a second closing mark
        {{1, 2, 3, 4, 5, 6}, "heavy rain. I"},
        {{1, 2, 3, 4, 4, 6}, "heavy rain. I"},
        {{2, 3, 10, 15, 5, 6}, "rain? I"},
        {{2, 3, 16, 5, 6}, "rain\u3002 I"},
        // at the start and at the end of the text; an id without a piece changes nothing
        {{5, 6, 4}, "I."},
        {{6, 4, 99, 5}, "I."},
        // punctuation that belongs to a word or a sentence stays
        {{9, 7, 8, 4}, "o'clock."},
        {{1, 5, 6}, "heavy ' I"},
        {{1, 14, 6}, "heavy, I"},
        {{6, 4, 11, 12, 13, 10}, "I. \u00bfQu\u00e9?"},
        {{6, 4, 5, 11, 12, 13}, "I. \u00bfQu\u00e9"},
        {{6, 4, 17, 20}, "I. $5"},
        {{6, 4, 18, 19, 20}, "I. $5"},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutStrays(c.ids), c.text) << ::testing::PrintToString(c.ids);
}

TEST(StrayPunctuationTest, RemoveMarkedLeavesAListOfAnotherLength) {
    std::vector<float> values = {0.5f, 0.25f};
    removeMarked(values, {false, true, false});
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.25f}));
    removeMarked(values, {true, false});
    EXPECT_EQ(values, std::vector<float>{0.25f});
}

}  // namespace
}  // namespace velomir

/*
 * Runs whole texts through the chunker and compares all pieces in order, first counting
 * characters, then Unicode scalars.
 */
#include "Velomir/TTS/SynthesisTextChunker.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Pieces = std::vector<std::string>;

Pieces chunks(std::string_view text, int limit, bool countScalars = false) {
    return chunkTextForSynthesis(text, limit, breakCharacters(), countScalars);
}

TEST(SynthesisTextChunker, CutsAfterWhiteSpaceOrMarksAndInsideWordsOnlyWhenTheyAreTooLong) {
    // For "wait…then go" with limit 7 the first window is "wait…th", cut after the mark at index
    // 4. The 7 units left just fill a window, so they become the last piece without a search for a
    // cut.
    const struct {
        const char* text;
        int limit;
        Pieces expected;
    } cases[] = {
        {"", 5, {}},
        {" \n\t ", 8, {}},
        {"  one\ntwo  ", 20, {"one\ntwo"}},
        {"Hello, world", 8, {"Hello,", "world"}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"wait\u2026then go", 7, {"wait\u2026", "then go"}},
        {"one\u2014two three", 6, {"one\u2014", "two", "three"}},
        {"long-hyphenated", 6, {"long-h", "yphena", "ted"}},
        {"      abcd efgh", 5, {"abcd", "efgh"}},  // leading white space does not count
        {"ab    cd ef", 5, {"ab", "cd ef"}},
        {"pi 3.14159", 6, {"pi 3.", "14159"}},  // the last mark in the window wins
    };
    for (const auto& row : cases) EXPECT_EQ(chunks(row.text, row.limit), row.expected) << row.text;
}

TEST(SynthesisTextChunker, ScalarsCountCombiningMarksApart) {
    const std::string accented = "e\u0301e\u0301e\u0301";  // three characters, six scalars
    EXPECT_EQ(chunks(accented, 3), (Pieces{accented}));
    // The cut after three scalars parts the second e from its accent, which then opens the next
    // piece.
    EXPECT_EQ(chunks(accented, 3, true), (Pieces{"e\u0301e", "\u0301e\u0301"}));
    EXPECT_EQ(chunks("a\r\nb c", 5), (Pieces{"a\r\nb c"}));  // CR LF is one character
    // CR and LF now count as two, making six scalars; the space at index 4 is the cut.
    EXPECT_EQ(chunks("a\r\nb c", 5, true), (Pieces{"a\r\nb", "c"}));
    EXPECT_THROW(chunks("text", 0), std::invalid_argument);
}

}  // namespace
}  // namespace velomir

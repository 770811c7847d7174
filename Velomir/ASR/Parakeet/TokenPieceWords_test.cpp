/*
 * Runs rows of pieces through the word functions and compares keys, frames and indexes. The helper
 * gives each piece its own index as frame, so an expected frame also names the piece where the
 * word began. The rows cover joiners, stray punctuation, word tails and lone marks, where the
 * rules for starting and continuing a word meet.
 */
#include "Velomir/ASR/Parakeet/TokenPieceWords.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir::TokenPieceWords {
namespace {

using Pieces = std::vector<std::string>;
using Words = std::vector<TimedWord>;

// Each piece at the frame equal to its index.
Words wordsOf(const Pieces& pieces, std::size_t limit = 100) {
    // As many frames as pieces, so only the limit can cut the list short here.
    std::vector<int> frames(pieces.size());
    std::iota(frames.begin(), frames.end(), 0);
    return timedWords(pieces, frames, limit);
}

TEST(TokenPieceWordsTest, PiecesGroupIntoWordsWithNormalizedKeys) {
    struct Row {
        Pieces pieces;
        Words words;
    };
    // In the row with a lone "▁", the mark starts the word, "’" joins "Hello" to it and "!" ends
    // it; trimming then removes the apostrophe and leaves "hello" at frame 0. A mark with nothing
    // after it is kept as a word with an empty key.
    const Row rows[] = {
        {{"▁hel", "lo", "▁world"}, {{"hello", 0}, {"world", 2}}},
        {{"▁don", "’", "t"}, {{"don't", 0}}},
        {{"▁well", ",", "▁then"}, {{"well", 0}, {"then", 2}}},
        {{"▁rock", "-", "n", "▁roll"}, {{"rock-n", 0}, {"roll", 3}}},
        {{"▁'", "s", "▁good"}, {{"s", 0}, {"good", 2}}},      // a marked joiner starts a word
        {{"▁,", "▁ok", "!", "▁yes"}, {{"ok", 1}, {"yes", 3}}},  // a lone marked comma does not
        {{"▁", "’", "Hello", "!"}, {{"hello", 0}}},
        {{"ing", "▁x"}, {{"x", 1}}},  // the tail of a word begun elsewhere is no word
        {{"▁ÉTÉ", " Straße"}, {{"été", 0}, {"straße", 1}}},
        {{"▁$5", "▁+"}, {{"$5", 0}, {"+", 1}}},  // symbols are not punctuation
        {{"▁a", "▁", "▁b"}, {{"a", 0}, {"", 1}, {"b", 2}}},
    };
    for (const auto& row : rows) {
        // Shown when a row fails, with a bar after each piece so that the split can be seen.
        std::string joined;
        for (const auto& piece : row.pieces) joined += piece + "|";
        EXPECT_EQ(wordsOf(row.pieces), row.words) << joined;
    }
}

TEST(TokenPieceWordsTest, TimedWordsStopAtTheLimitAndTheShorterList) {
    const Pieces pieces = {"▁hel", "lo", "▁there", "▁you"};
    EXPECT_EQ(wordsOf(pieces, 1), (Words{{"hel", 0}}));  // a word cut by the limit
    EXPECT_EQ(wordsOf(pieces, 3), (Words{{"hello", 0}, {"there", 2}}));
    // Two frames allow two pieces, just enough for "▁hel" and "lo"; the word takes frame 4 from
    // its first piece, and the later words are dropped.
    const std::vector<int> twoFrames = {4, 9};
    EXPECT_EQ(timedWords(pieces, twoFrames, 100), (Words{{"hello", 4}}));
}

TEST(TokenPieceWordsTest, PunctuationIsTheUnicodeCategoryOnly) {
    struct Row {
        std::string text;
        bool containsNonPunctuation, isPunctuationPiece;
    };
    // "▁," is true in both columns: the mark itself is a symbol and not punctuation, but the core
    // without it is only a comma. An empty core, as in "" and "▁", is never a punctuation piece.
    const Row rows[] = {
        {"", false, false},       {",.!?", false, true},  {"▁,", true, true},
        {"▁ ¿«»", true, true},    {"▁", true, false},     {"a,", true, false},
        {"$", true, false},       {"+", true, false},     {"—", false, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(containsNonPunctuation(row.text), row.containsNonPunctuation) << row.text;
        EXPECT_EQ(isPunctuationPiece(row.text), row.isPunctuationPiece) << row.text;
    }
}

TEST(TokenPieceWordsTest, LastWordStartIgnoresTheFirstPiece) {
    struct Row {
        Pieces pieces;
        std::optional<std::size_t> start;
    };
    // A plain blank in front counts like the mark, and a marked first piece alone gives no index.
    const Row rows[] = {
        {{"▁a", "b", "c"}, std::nullopt},
        {{"▁a", "▁b", "c"}, 1},
        {{"a", " b", "c"}, 1},
        {{"▁a", "▁b", "▁,"}, 2},  // punctuation pieces count
        {{}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(lastWordStartIndex(row.pieces), row.start);
}

TEST(TokenPieceWordsTest, FirstWordPiecesSkipWhatStartsNoWord) {
    // The comma and "ing" come before any marked piece, so the first word begins at index 2 and
    // ends before "▁x".
    const Pieces pieces = {",", "ing", "▁go", "es", "▁x"};
    const auto first = firstWordPieces(pieces);
    EXPECT_EQ(Pieces(first.begin(), first.end()), (Pieces{"▁go", "es"}));
    const Pieces tailOnly = {"ing", "!"};
    EXPECT_TRUE(firstWordPieces(tailOnly).empty());
    EXPECT_EQ(continuationEnd(pieces, 0), 0u);  // a lone comma continues nothing
    // "ing" continues a word and "▁go" begins one, so the run that starts at 1 ends at 2.
    EXPECT_EQ(continuationEnd(pieces, 1), 2u);
}

}  // namespace
}  // namespace velomir::TokenPieceWords

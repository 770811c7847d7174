#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Tokens = std::vector<ChunkToken>;

// Left-list tokens carry confidence 0.9 and right-list tokens 0.5, so the expected lists show
// which side each kept token came from.
ChunkToken L(int id, int frame) { return {id, frame, 0.9f, 1}; }
ChunkToken R(int id, int frame) { return {id, frame, 0.5f, 1}; }

const TokenVocabulary& vocabulary() {
    static const TokenVocabulary v{
        {1, "\u2581and"}, {2, "\u2581the"}, {3, "\u2581The"}, {4, "\u2581cat"},
        {5, "s"},         {6, "."},         {7, "\u2581end"}, {8, "\u25812nd"},
        {9, "\u25812ND"}, {10, "\u2581sat"}, {11, "\u2581on"}, {12, "\u2581a"},
        {13, "\u2581mat"}, {14, "ting"},
    };
    return v;
}

TEST(ChunkMerge, MergesAcrossTheSeam) {
    struct Case {
        const char* name;
        Tokens left, right, merged;
        bool withVocabulary = true;  // word-boundary set and case-fold map, or neither
    };
    const Case cases[] = {
        {"empty left", {}, {R(4, 10)}, {R(4, 10)}},
        {"empty right", {L(4, 10)}, {}, {L(4, 10)}},
        {"right starts where left ends", {L(1, 10)}, {R(2, 11)}, {L(1, 10), R(2, 11)}},
        // One token in the right window: cut at frame 34, inside "cats"; the cut moves on to
        // the next word start, and without a vocabulary it stays.
        {"midpoint moves to the next left word", {L(4, 30), L(5, 34), L(10, 36)}, {R(11, 31)},
         {L(4, 30), L(5, 34)}},
        {"midpoint without vocabulary", {L(4, 30), L(5, 34), L(10, 36)}, {R(11, 31)},
         {L(4, 30)}, false},
        {"midpoint moves to the next right word", {L(1, 0), L(2, 36)},
         {R(4, 34), R(5, 36), R(11, 38)}, {L(1, 0), R(11, 38)}},
        {"one pair suffices for two window tokens", {L(1, 0), L(2, 30), L(4, 35)},
         {R(4, 35), R(10, 40)}, {L(1, 0), L(2, 30), L(4, 35), R(10, 40)}},
        // Four window tokens need a run of two; the common subsequence keeps "the" and "sat".
        {"common subsequence when runs are short",
         {L(1, 20), L(2, 24), L(4, 28), L(10, 32)},
         {R(12, 22), R(2, 24), R(13, 27), R(10, 32), R(11, 36)},
         {L(1, 20), L(2, 24), L(4, 28), L(10, 32), R(11, 36)}},
        {"right gap of three beats left gap of two", {L(2, 10), L(4, 12), L(5, 13), L(10, 20)},
         {R(2, 10), R(12, 12), R(13, 13), R(14, 14), R(10, 20)},
         {L(2, 10), R(12, 12), R(13, 13), R(14, 14), L(10, 20)}},
        {"left gap wins a tie", {L(2, 10), L(4, 12), L(5, 13), L(10, 20)},
         {R(2, 10), R(12, 12), R(13, 13), R(10, 20)}, {L(2, 10), L(4, 12), L(5, 13), L(10, 20)}},
        // "cat" 12 frames apart is one word; 13 frames apart the midpoint cut keeps both.
        {"12 frames apart still match", {L(1, 20), L(4, 40), L(11, 54)},
         {R(12, 45), R(4, 52), R(10, 61)}, {L(1, 20), L(4, 40), R(10, 61)}},
        {"13 frames apart do not", {L(1, 20), L(4, 40), L(11, 54)},
         {R(12, 45), R(4, 53), R(10, 61)}, {L(1, 20), L(4, 40), R(4, 53), R(10, 61)}},
        {"case variants match", {L(1, 20), L(2, 30)}, {R(3, 29), R(4, 36)},
         {L(1, 20), L(2, 30), R(4, 36)}},
        {"case variants differ without vocabulary", {L(1, 20), L(2, 30)}, {R(3, 29), R(4, 36)},
         {L(1, 20), R(4, 36)}, false},
        // The right tail continues "cat" as "cats": that word comes whole from the right.
        {"straddling word taken from the right", {L(1, 20), L(4, 30)},
         {R(4, 30), R(5, 31), R(10, 35)}, {L(1, 20), R(4, 30), R(5, 31), R(10, 35)}},
        {"tail appended as is without vocabulary", {L(1, 20), L(4, 30)},
         {R(4, 30), R(5, 31), R(10, 35)}, {L(1, 20), L(4, 30), R(5, 31), R(10, 35)}, false},
    };
    const ChunkProcessor processor;
    const TokenVocabulary none;
    for (const Case& c : cases) {
        const TokenVocabulary& v = c.withVocabulary ? vocabulary() : none;
        EXPECT_EQ(processor.mergeChunkTokens(c.left, c.right, ChunkProcessor::wordBoundaryTokenIds(v),
                                             ChunkProcessor::caseFoldTokenMap(v)),
                  c.merged)
            << c.name;
    }
}

TEST(ChunkMerge, VocabularyDerivedSets) {
    const TokenVocabulary mixed{{1, "\u2581and"}, {5, "s"}, {6, "."}, {15, " x"}, {16, ""},
                                {17, "$"},        {2, "\u2581the"}, {3, "\u2581The"},
                                {18, "\u2581THE"}, {19, "the"}, {20, "\u2581Xy"}, {21, "\u2581XY"}};
    EXPECT_EQ(ChunkProcessor::wordBoundaryTokenIds(mixed),
              (std::unordered_set<int>{1, 6, 15, 17, 2, 3, 18, 20, 21}));
    // "the" without the word mark is a group of its own; with no lower-case member the
    // smallest id is canonical.
    EXPECT_EQ(ChunkProcessor::caseFoldTokenMap(mixed),
              (std::unordered_map<int, int>{{2, 2}, {3, 2}, {18, 2}, {20, 20}, {21, 20}}));
    EXPECT_EQ(ChunkProcessor::caseFoldTokenMap({{1, "\u2581and"}, {4, "\u2581cat"}}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::wordBoundaryTokenIds({}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::caseFoldTokenMap({}), std::nullopt);
    EXPECT_FALSE(ChunkProcessor::hasWordCharacter("\u2581,"));  // U+2581 is a symbol
    EXPECT_TRUE(ChunkProcessor::hasWordCharacter("\u2581\u00e9"));
}

TEST(ChunkMerge, TimestampsBecomeNonDecreasing) {
    const Tokens tokens{{1, 10, 0.1f, 2}, {2, 12, 0.2f, 3}, {3, 11, 0.3f, 4}, {4, 13, 0.4f, 5}};
    EXPECT_EQ(ChunkProcessor::enforceMonotonicTimestamps(tokens),
              (Tokens{{1, 10, 0.1f, 2}, {2, 12, 0.2f, 3}, {3, 12, 0.3f, 4}, {4, 13, 0.4f, 5}}));
}

TEST(ChunkMerge, RepeatedSeamWordsInAnotherCase) {
    struct Case {
        const char* name;
        Tokens tokens, kept;
        bool withVocabulary = true;
    };
    const Case cases[] = {
        {"capital repeat dropped", {L(1, 0), L(2, 10), L(3, 15), L(4, 20)},
         {L(1, 0), L(2, 10), L(4, 20)}},
        {"too far apart", {L(1, 0), L(2, 10), L(3, 40), L(4, 45)},
         {L(1, 0), L(2, 10), L(3, 40), L(4, 45)}},
        {"capital before lower case dropped", {L(3, 10), L(2, 12)}, {L(2, 12)}},
        {"sentence end keeps the capital", {L(2, 0), L(6, 1), L(3, 5)}, {L(2, 0), L(6, 1), L(3, 5)}},
        {"core not beginning with a letter", {L(8, 0), L(9, 5)}, {L(8, 0), L(9, 5)}},
        {"exact repeat kept", {L(2, 0), L(2, 5)}, {L(2, 0), L(2, 5)}},
        {"no vocabulary", {L(1, 0), L(2, 10), L(3, 15)}, {L(1, 0), L(2, 10), L(3, 15)}, false},
    };
    const ChunkProcessor processor;
    for (const Case& c : cases)
        EXPECT_EQ(processor.dropRepeatedSeamWords(c.tokens, c.withVocabulary ? vocabulary()
                                                                             : TokenVocabulary{}),
                  c.kept)
            << c.name;
}

}  // namespace
}  // namespace velomir

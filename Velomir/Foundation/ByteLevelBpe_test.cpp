/*
 * Checks the byte symbols at the edges of their ranges, then merging and id lookup on vocabularies
 * small enough to trace by hand.
 */
#include "Velomir/Foundation/ByteLevelBpe.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(ByteLevelBpe, BytesMapToTheGpt2Symbols) {
    const auto& chars = ByteLevelBpe::byteChars();
    const std::pair<unsigned, const char*> rows[] = {
        {'a', "a"}, {'!', "!"}, {0, "\u0100"}, {' ', "\u0120"}, {127, "\u0121"}, {160, "\u0142"},
        {173, "\u0143"}, {174, "\u00AE"}, {255, "\u00FF"},
    };
    for (const auto& [byte, symbol] : rows) EXPECT_EQ(chars[byte], symbol) << byte;
    EXPECT_EQ(ByteLevelBpe::byteLevelSymbols("\xC3\xA9 "), (std::vector<std::string>{"\u00C3", "\u00A9", "\u0120"}));
}

TEST(ByteLevelBpe, MergesOnePairAPassAndDropsSymbolsOutsideTheVocabulary) {
    const ByteLevelBpe oneMerge({{"aa", 1}, {"a", 2}}, {{"a a", 0}});
    // Both pairs have rank 0, so the leftmost merges first; "aa a" has no rank, which ends the
    // merging.
    EXPECT_EQ(oneMerge.applyMerges({"a", "a", "a"}), (std::vector<std::string>{"aa", "a"}));
    const ByteLevelBpe twoMerges({{"aaa", 7}}, {{"a a", 0}, {"aa a", 1}});
    // The first pass leaves "aa" "a", a pair that only now exists and that rank 1 joins.
    EXPECT_EQ(twoMerges.applyMerges({"a", "a", "a"}), (std::vector<std::string>{"aaa"}));

    std::vector<int> ids;
    oneMerge.encodePiece("aaab", ids);  // "b" has no id
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace velomir

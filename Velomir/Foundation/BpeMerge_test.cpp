/*
 * Runs the merge loop on small rank tables and compares the symbols left at the end, covering rank
 * order, ties, unranked pairs and an empty word.
 */
#include "Velomir/Foundation/BpeMerge.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velomir {
namespace {

std::vector<std::string> merged(std::vector<std::string> symbols, const std::map<std::string, std::size_t>& ranks) {
    mergeByRank(symbols, [&](std::string_view left, std::string_view right) -> std::optional<std::size_t> {
        const auto found = ranks.find(std::string(left) + " " + std::string(right));
        if (found == ranks.end()) return std::nullopt;
        return found->second;
    });
    return symbols;
}

TEST(BpeMerge, MergesTheLowestRankFirstAndTheLeftmostOfEqualRanks) {
    const std::map<std::string, std::size_t> ranks{{"a b", 1}, {"b c", 0}, {"a a", 2}, {"aa a", 3}};
    EXPECT_EQ(merged({"a", "b", "c"}, ranks), (std::vector<std::string>{"a", "bc"}));
    // One pair at a time: the leftmost "a a" first, then "aa a", never "a aa".
    EXPECT_EQ(merged({"a", "a", "a"}, ranks), (std::vector<std::string>{"aaa"}));
    // After the first merge the symbols are "aa", "a", "a". The pair "a a" has rank 2 and "aa a"
    // rank 3, so the last two join next, and "aa aa" has no rank.
    EXPECT_EQ(merged({"a", "a", "a", "a"}, ranks), (std::vector<std::string>{"aa", "aa"}));
    EXPECT_EQ(merged({"x", "y"}, ranks), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(merged({}, ranks), std::vector<std::string>{});
}

}  // namespace
}  // namespace velomir

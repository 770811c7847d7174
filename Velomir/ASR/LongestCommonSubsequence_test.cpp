#include "Velomir/ASR/LongestCommonSubsequence.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velomir {
namespace {

std::vector<char> chars(const std::string& text) { return {text.begin(), text.end()}; }

TEST(LongestCommonSubsequence, MatchedPositionsAscending) {
    const auto equal = [](char a, char b) { return a == b; };
    struct Case {
        std::string left, right;
        std::vector<SequenceMatch> pairs;
    };
    const Case cases[] = {
        {"abcde", "ace", {{0, 0, 1}, {2, 1, 1}, {4, 2, 1}}},
        {"1234", "134", {{0, 0, 1}, {2, 1, 1}, {3, 2, 1}}},
        {"abc", "xyz", {}},
        // Equal lengths: the walk keeps the latest matching pair ("b" of the right side).
        {"ab", "ba", {{1, 0, 1}}},
        {"xaxb", "ab", {{1, 0, 1}, {3, 1, 1}}},
        {"", "ab", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(longestCommonSubsequence(chars(c.left), chars(c.right), equal), c.pairs)
            << c.left << " / " << c.right;
}

TEST(LongestCommonSubsequence, UsesThePredicate) {
    const std::vector<int> left{10, 21, 30}, right{11, 31};
    const auto sameTens = [](int a, int b) { return a / 10 == b / 10; };
    EXPECT_EQ(longestCommonSubsequence(left, right, sameTens),
              (std::vector<SequenceMatch>{{0, 0, 1}, {2, 1, 1}}));
}

TEST(LongestCommonRun, LongestConsecutiveRunFirstFound) {
    const auto equal = [](char a, char b) { return a == b; };
    struct Case {
        std::string left, right;
        std::optional<SequenceMatch> run;
    };
    const Case cases[] = {
        {"xabcdy", "zabcdw", SequenceMatch{1, 1, 4}},
        // A longer subsequence does not count: only consecutive elements make a run.
        {"axbxc", "abc", SequenceMatch{0, 0, 1}},
        // Equal lengths: the run that ends first on the left, then on the right.
        {"abxab", "ab", SequenceMatch{0, 0, 2}},
        {"ab", "abab", SequenceMatch{0, 0, 2}},
        {"abc", "xyz", std::nullopt},
        {"", "ab", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(longestCommonRun(chars(c.left), chars(c.right), equal), c.run) << c.left << " / " << c.right;
}

}  // namespace
}  // namespace velomir

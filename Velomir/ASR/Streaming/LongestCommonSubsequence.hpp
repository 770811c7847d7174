#pragma once
// The longest common subsequence of two sequences under a match predicate, as the matched
// positions. Seam merges fall back to it when no long contiguous run lines two windows up.
#include "Velomir/ASR/Streaming/SequenceMatch.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velomir {

// Pairs (i, j) of length 1, ascending in both indices. The walk back through the table prefers
// a match, then leaving an element of `left` unmatched when that keeps strictly more, else one
// of `right`; so among equally long answers the one with the latest pairs wins.
template <typename Left, typename Right, typename Matching>
std::vector<SequenceMatch> longestCommonSubsequence(const std::vector<Left>& left,
                                                    const std::vector<Right>& right,
                                                    Matching&& matching) {
    const std::size_t n = left.size(), m = right.size();
    if (n == 0 || m == 0) return {};
    std::vector<int> table((n + 1) * (m + 1), 0);
    const auto cell = [&](std::size_t i, std::size_t j) -> int& { return table[i * (m + 1) + j]; };
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cell(i, j) = matching(left[i - 1], right[j - 1])
                             ? cell(i - 1, j - 1) + 1
                             : std::max(cell(i - 1, j), cell(i, j - 1));

    std::vector<SequenceMatch> pairs;
    std::size_t i = n, j = m;
    while (i > 0 && j > 0) {
        if (matching(left[i - 1], right[j - 1])) {
            pairs.push_back({int(i - 1), int(j - 1), 1});
            --i;
            --j;
        } else if (cell(i - 1, j) > cell(i, j - 1)) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace velomir

#pragma once
// The longest common subsequence of two sequences under a match predicate, as the matched
// positions, and the longest common run (consecutive on both sides). Seam merges fall back to the
// subsequence when no long contiguous run lines two windows up; the offline recognizers join
// their windows at the run.
#include "Velomir/ASR/SequenceMatch.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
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

// The longest run of matching consecutive elements of `left` and `right`, by the run-length
// recurrence (the run ending at (i, j) is one longer than the run ending at (i - 1, j - 1) when
// left[i] matches right[j], else empty), walked by `left` position, then `right` position: among
// equally long runs the first so found wins. Nothing when no element matches.
template <typename Left, typename Right, typename Matching>
std::optional<SequenceMatch> longestCommonRun(const std::vector<Left>& left,
                                              const std::vector<Right>& right, Matching&& matching) {
    const std::size_t m = right.size();
    std::vector<int> previousRow(m + 1, 0), row(m + 1, 0);
    SequenceMatch best;
    for (std::size_t i = 1; i <= left.size(); ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            row[j] = matching(left[i - 1], right[j - 1]) ? previousRow[j - 1] + 1 : 0;
            if (row[j] > best.length) best = {int(i) - row[j], int(j) - row[j], row[j]};
        }
        std::swap(previousRow, row);
    }
    if (best.length == 0) return std::nullopt;
    return best;
}

}  // namespace velomir

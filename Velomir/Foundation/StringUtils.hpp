#pragma once
// Edit distances for the error-tolerant vocabulary matching of the recognizers.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <vector>

namespace velomir::StringUtils {

// Levenshtein distance between two sequences of equatable elements: insertion, deletion and
// substitution each cost 1. Two rows of the table suffice, so memory is linear in `b`.
template <typename Sequence>
std::size_t editDistance(const Sequence& a, const Sequence& b) {
    const std::size_t m = std::size(a), n = std::size(b);
    if (m == 0) return n;
    if (n == 0) return m;
    std::vector<std::size_t> previous(n + 1), current(n + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    auto rowElement = std::begin(a);
    for (std::size_t i = 1; i <= m; ++i, ++rowElement) {
        current[0] = i;
        auto columnElement = std::begin(b);
        for (std::size_t j = 1; j <= n; ++j, ++columnElement) {
            const std::size_t cost = (*rowElement == *columnElement) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[n];
}

// Edit distance over user-perceived characters (grapheme clusters, canonically equivalent ones
// equal), so a precomposed é and e + combining acute are the same character.
std::size_t levenshteinDistance(std::string_view a, std::string_view b);

}  // namespace velomir::StringUtils

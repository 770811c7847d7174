#pragma once
// Edit distances for the error-tolerant vocabulary matching of the recognizers.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::StringUtils {

// Element equality for editDistance; a character of one byte (most of them) is compared as a byte.
template <typename Element>
bool sameElement(const Element& x, const Element& y) {
    return x == y;
}
inline bool sameElement(const std::string& x, const std::string& y) {
    return x.size() == y.size() && (x.size() == 1 ? x[0] == y[0] : x == y);
}

// Levenshtein distance between two sequences of equatable elements: insertion, deletion and
// substitution each cost 1. One row of the table suffices, so memory is linear in `b`; for the
// words and phrases the vocabulary matching compares (up to 64 elements) it lives on the stack,
// so the many comparisons of a search allocate nothing.
template <typename Sequence>
std::size_t editDistance(const Sequence& a, const Sequence& b) {
    const std::size_t m = std::size(a), n = std::size(b);
    if (m == 0) return n;
    if (n == 0) return m;
    constexpr std::size_t kOnStack = 64;
    std::size_t onStack[kOnStack + 1];
    std::vector<std::size_t> onHeap(n >= kOnStack ? n + 1 : 0);
    std::size_t* row = n >= kOnStack ? onHeap.data() : onStack;  // row[j]: the distance to b[0 ..< j]
    std::iota(row, row + n + 1, std::size_t{0});
    auto rowElement = std::begin(a);
    for (std::size_t i = 1; i <= m; ++i, ++rowElement) {
        std::size_t diagonal = row[0];  // the previous row's entry left of j
        row[0] = i;
        auto columnElement = std::begin(b);
        for (std::size_t j = 1; j <= n; ++j, ++columnElement) {
            const std::size_t cost = sameElement(*rowElement, *columnElement) ? 0 : 1;
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[n];
}

// Edit distance over user-perceived characters (grapheme clusters, canonically equivalent ones
// equal), so a precomposed é and e + combining acute are the same character.
std::size_t levenshteinDistance(std::string_view a, std::string_view b);

}  // namespace velomir::StringUtils

#pragma once
// The merge loop every byte-pair tokenizer of the package runs over one word: while two or more
// symbols remain, the adjacent pair of the smallest rank (the leftmost of equal ranks) becomes
// one symbol; it stops when no adjacent pair has a rank. How pairs are ranked (the key, first or
// last listing) is the tokenizer's: `rankOf(left, right)` returns the rank or nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

template <typename RankOf>
void mergeByRank(std::vector<std::string>& symbols, RankOf&& rankOf) {
    while (symbols.size() >= 2) {
        std::optional<std::size_t> best;
        std::size_t bestAt = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            const std::optional<std::size_t> rank =
                rankOf(std::string_view(symbols[i]), std::string_view(symbols[i + 1]));
            if (rank && (!best || *rank < *best)) {
                best = rank;
                bestAt = i;
            }
        }
        if (!best) return;
        symbols[bestAt] += symbols[bestAt + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(bestAt) + 1);
    }
}

}  // namespace velomir

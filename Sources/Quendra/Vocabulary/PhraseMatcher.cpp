#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>
#include <numeric>

namespace quendra {

std::vector<PhraseMatcher::Word> PhraseMatcher::words(std::string_view text) {
    std::vector<Word> result;
    for (auto range : unicode::letterOrDigitRuns(text))
        result.push_back({unicode::lowercased(text.substr(range.begin, range.end - range.begin)), range});
    return result;
}

double textSimilarity(std::string_view a, std::string_view b) {
    auto left = unicode::characters(a);
    auto right = unicode::characters(b);
    if (left.empty() && right.empty()) return 1.0;
    std::vector<size_t> row(right.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= left.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= right.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    double longer = static_cast<double>(std::max(left.size(), right.size()));
    return 1.0 - static_cast<double>(row.back()) / longer;
}

}  // namespace quendra

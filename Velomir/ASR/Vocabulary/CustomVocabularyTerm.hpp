#pragma once
// One custom vocabulary term: a word or phrase the recognizer should favour.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct CustomVocabularyTerm {
    std::string text;
    std::optional<float> weight;
    std::optional<std::vector<std::string>> aliases;
    std::optional<std::vector<int>> tokenIds;
    std::optional<std::vector<int>> ctcTokenIds;
    std::optional<float> minSimilarity;
    std::string textLowercased;  // the text in lower case; the search key of the term tree

    bool operator==(const CustomVocabularyTerm&) const = default;
};

}  // namespace velomir

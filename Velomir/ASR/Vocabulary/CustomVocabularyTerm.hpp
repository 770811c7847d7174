#pragma once
// One custom vocabulary term: a word or phrase the recognizer should favour, with the other
// spellings that stand for it and the token ids it is spotted by.
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct CustomVocabularyTerm {
    std::string text;  // the canonical spelling that replaces a misrecognition
    std::optional<float> weight;
    std::optional<std::vector<std::string>> aliases;  // never an empty list once loaded
    std::optional<std::vector<int>> tokenIds;         // given by the caller
    std::optional<std::vector<int>> ctcTokenIds;      // in the CTC model's vocabulary
    std::optional<float> minSimilarity;               // within [0, 1] when made by the constructor
    std::string textLowercased;  // the text in lower case; the search key of the term tree

    CustomVocabularyTerm() = default;
    // Derives textLowercased; clamps minSimilarity into [0, 1], not-a-number becoming 0.
    explicit CustomVocabularyTerm(std::string text, std::optional<float> weight = std::nullopt,
                                  std::optional<std::vector<std::string>> aliases = std::nullopt,
                                  std::optional<std::vector<int>> tokenIds = std::nullopt,
                                  std::optional<std::vector<int>> ctcTokenIds = std::nullopt,
                                  std::optional<float> minSimilarity = std::nullopt);

    // The term as a JSON object: "text", "weight", "aliases", "tokenIds", "ctcTokenIds",
    // "minSimilarity" in that order, absent ones left out, textLowercased never written.
    std::string encodeJSON() const;

    bool operator==(const CustomVocabularyTerm&) const = default;
};

// A similarity threshold within [0, 1]; not-a-number gives 0.
float clampedSimilarity(float value);

}  // namespace velomir

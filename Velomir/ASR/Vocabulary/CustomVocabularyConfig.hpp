#pragma once
// The JSON form of a custom vocabulary: its terms and, optionally, its thresholds.
//   {"alpha": 0.5, "terms": [{"text": "Kubernetes", "aliases": ["kube"], "weight": 10}],
//    "minCtcScore": -12, "minSimilarity": 0.52, "minCombinedConfidence": 0.54, "minTermLength": 3}
// Only "terms" and each term's "text" are required; other keys are ignored.
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<std::int64_t> minTermLength;

    // Throws the JSON parser's error for text that is not JSON and foundation::JSONReadError,
    // naming the key, for a document of another shape (a missing "terms" or "text", a value of
    // the wrong type). A term's minSimilarity is clamped as the term's constructor does.
    static CustomVocabularyConfig decodeJSON(std::string_view text);
    // Keys in the order above, absent ones left out.
    std::string encodeJSON() const;

    bool operator==(const CustomVocabularyConfig&) const = default;
};

}  // namespace velomir

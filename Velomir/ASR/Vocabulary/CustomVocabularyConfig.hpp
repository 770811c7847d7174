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

    // ASRError::processingFailed naming the first value out of range and the value: an alpha or
    // CTC score floor that is no finite number (or a negative alpha), similarity and confidence
    // floors outside [0, 1], a negative minimum term length, a term without text or with a
    // weight that is no finite number.
    void validate() const;
    // "terms=2, alpha=0.5, minCtcScore=none, ..." for a log line.
    std::string describe() const;

    bool operator==(const CustomVocabularyConfig&) const = default;
};

}  // namespace velomir

/*
 * Builds a term so that its threshold is in range and its lower-case key matches its text from the
 * start.
 */
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <cmath>

namespace velomir {

float clampedSimilarity(float value) {
    // NaN compares false with everything, so without its own test it would fall through both
    // comparisons and be returned.
    if (std::isnan(value) || value < 0.0f) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// The member text is declared, and so initialized, before textLowercased. The key is made from
// this->text because the parameter has already been moved from.
CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
                                           std::optional<std::vector<std::string>> aliases,
                                           std::optional<std::vector<int>> tokenIds,
                                           std::optional<std::vector<int>> ctcTokenIds,
                                           std::optional<float> minSimilarity)
    : text(std::move(text)), weight(weight), aliases(std::move(aliases)), tokenIds(std::move(tokenIds)),
      ctcTokenIds(std::move(ctcTokenIds)),
      minSimilarity(minSimilarity ? std::optional(clampedSimilarity(*minSimilarity)) : std::nullopt),
      textLowercased(unicode::lowercased(this->text)) {}

}  // namespace velomir

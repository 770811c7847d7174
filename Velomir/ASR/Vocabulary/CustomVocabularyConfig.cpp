/*
 * Checks a vocabulary configuration's values and sums it up for a log line. validate() goes
 * through the thresholds first and then the terms in list order, and the first bad value ends it
 * with an ASRError. Thresholds and weights that are absent pass.
 */
#include "Velomir/ASR/Vocabulary/CustomVocabularyConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>

namespace velomir {
namespace {

[[noreturn]] void refuseVocabularyField(const std::string& message) { throw ASRError::processingFailed(message); }

// Written so that a value that is no number fails.
void requireUnitInterval(const char* field, const std::optional<float>& value) {
    // Both bounds are inclusive: 0 and 1 pass, while -0.1 and 1.01 throw. An absent value is
    // accepted.
    if (value && !(*value >= 0 && *value <= 1)) refuseVocabularyField(fieldOutOfRange(field, "within [0, 1]", *value));
}

}  // namespace

void CustomVocabularyConfig::validate() const {
    // The sign test alone would let positive infinity through, hence isfinite beside it.
    if (alpha && !(std::isfinite(*alpha) && *alpha >= 0))
        refuseVocabularyField(fieldOutOfRange("alpha", "a finite number of 0 or more", *alpha));
    if (minCtcScore && !std::isfinite(*minCtcScore))
        refuseVocabularyField(fieldOutOfRange("minCtcScore", "a finite number", *minCtcScore));
    requireUnitInterval("minSimilarity", minSimilarity);
    requireUnitInterval("minCombinedConfidence", minCombinedConfidence);
    if (minTermLength && *minTermLength < 0)
        refuseVocabularyField(fieldOutOfRange("minTermLength", "0 or more", *minTermLength));
    for (std::size_t index = 0; index < terms.size(); ++index) {
        const auto& term = terms[index];
        // Positions count from 0, so an empty second term is reported as "terms[1].text".
        const std::string field = "terms[" + std::to_string(index) + "]";
        if (term.text.empty()) refuseVocabularyField(fieldOutOfRange(field + ".text", "not empty", std::string_view("\"\"")));
        if (term.weight && !std::isfinite(*term.weight))
            refuseVocabularyField(fieldOutOfRange(field + ".weight", "a finite number", *term.weight));
    }
}

std::string CustomVocabularyConfig::describe() const {
    // Terms enter the line as a count, so their text stays out of the log.
    return ConfigFields()
        .add("terms", terms.size())
        .add("alpha", alpha)
        .add("minCtcScore", minCtcScore)
        .add("minSimilarity", minSimilarity)
        .add("minCombinedConfidence", minCombinedConfidence)
        .add("minTermLength", minTermLength)
        .text();
}

}  // namespace velomir

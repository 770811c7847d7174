/*
 * Turns a base boost and a token count into the boost to apply, checks field ranges, and builds
 * the two ready-made configurations. The FromEnvironment builders ask ContextBiasingConstants
 * again on each call, while defaults() and sessionPreset() each keep their first result. The
 * builders do not call validate(), and effectiveBoost relies on the reference count it requires.
 */
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"

#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>

namespace velomir {
namespace ContextBiasing = ContextBiasingConstants;

// With base 4.5 and reference count 3, six tokens give 4.5 * 1.3 = 5.85. With pivot 4 and exponent
// 2, two tokens give 4.5 * 0.25 = 1.125. The taper is tested first, so below the pivot it applies
// even to counts above the reference.
float VocabularyRescorerConfig::effectiveBoost(std::int64_t tokenCount, float base) const {
    if (!useAdaptiveThresholds) return base;
    const std::int64_t pivot = shortTermCbwTaperPivot;
    if (pivot >= 2 && tokenCount < pivot) {
        // Counts of zero or less are treated as one, which keeps the power away from a zero or
        // negative base.
        const float counted = tokenCount >= 2 ? float(tokenCount) : 1.0f;
        return base * std::pow(counted / float(pivot), shortTermCbwTaperExponent);
    }
    // At exactly the reference count the logarithm would be 0, so growth starts from the base
    // without a jump.
    if (tokenCount > referenceTokenCount)
        return base * (1.0f + 0.3f * std::log2(float(tokenCount) / float(referenceTokenCount)));
    return base;
}

// Stops at the first bad field. The pivot has no check because values below 2 just switch the
// taper off.
void VocabularyRescorerConfig::validate() const {
    // The count is a divisor in effectiveBoost; zero would make the boost infinite.
    if (referenceTokenCount < 1)
        throw ASRError::processingFailed(fieldOutOfRange("referenceTokenCount", "at least 1", referenceTokenCount));
    if (!std::isfinite(shortTermCbwTaperExponent))
        throw ASRError::processingFailed(
            fieldOutOfRange("shortTermCbwTaperExponent", "a finite number", shortTermCbwTaperExponent));
    // Written so that a value that is no number fails.
    if (!(spotterRescueMinSimilarity >= 0 && spotterRescueMinSimilarity <= 1))
        throw ASRError::processingFailed(
            fieldOutOfRange("spotterRescueMinSimilarity", "within [0, 1]", spotterRescueMinSimilarity));
    if (!(spotterRescueMultiWordMinSimilarity >= 0 && spotterRescueMultiWordMinSimilarity <= 1))
        throw ASRError::processingFailed(fieldOutOfRange("spotterRescueMultiWordMinSimilarity", "within [0, 1]",
                                                         spotterRescueMultiWordMinSimilarity));
}

// This list is kept by hand: a new field shows up only once it is added here, while the defaulted
// equality picks it up by itself.
std::string VocabularyRescorerConfig::describe() const {
    return ConfigFields()
        .add("useAdaptiveThresholds", useAdaptiveThresholds)
        .add("referenceTokenCount", referenceTokenCount)
        .add("shortTermCbwTaperPivot", shortTermCbwTaperPivot)
        .add("shortTermCbwTaperExponent", shortTermCbwTaperExponent)
        .add("spotterRescueMinSimilarity", spotterRescueMinSimilarity)
        .add("spotterRescueMultiWordMinSimilarity", spotterRescueMultiWordMinSimilarity)
        .add("spotterRescueEnabled", spotterRescueEnabled)
        .text();
}

// Adaptive thresholds and the reference count keep their in-class values, true and 3. A floor
// without an override becomes 0.
VocabularyRescorerConfig VocabularyRescorerConfig::defaultsFromEnvironment() {
    VocabularyRescorerConfig config;
    config.shortTermCbwTaperPivot = ContextBiasing::cbwTaperPivot();
    config.shortTermCbwTaperExponent = ContextBiasing::cbwTaperExponent();
    config.spotterRescueMinSimilarity = ContextBiasing::spotterMinSimilarityOverride().value_or(0.0f);
    config.spotterRescueMultiWordMinSimilarity =
        ContextBiasing::spotterMultiWordMinSimilarityOverride().value_or(0.0f);
    config.spotterRescueEnabled = ContextBiasing::spotterRescueEnabled();
    return config;
}

VocabularyRescorerConfig VocabularyRescorerConfig::sessionPresetFromEnvironment() {
    VocabularyRescorerConfig config;
    config.shortTermCbwTaperPivot = ContextBiasing::cbwTaperPivot();
    config.shortTermCbwTaperExponent = ContextBiasing::cbwTaperExponent();
    config.spotterRescueMinSimilarity = 0.3f;
    config.spotterRescueMultiWordMinSimilarity = 0.5f;
    config.spotterRescueEnabled = ContextBiasing::spotterRescueEnabled();
    return config;
}

// A function-local static is initialized once even when threads race, and the reference stays
// valid until the program ends.
const VocabularyRescorerConfig& VocabularyRescorerConfig::defaults() {
    static const VocabularyRescorerConfig config = defaultsFromEnvironment();
    return config;
}

// Cached apart from defaults(), so if the environment changes between the two first calls, their
// tapers can differ.
const VocabularyRescorerConfig& VocabularyRescorerConfig::sessionPreset() {
    static const VocabularyRescorerConfig config = sessionPresetFromEnvironment();
    return config;
}

}  // namespace velomir

#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"

#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"

namespace velomir {
namespace ContextBiasing = ContextBiasingConstants;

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

const VocabularyRescorerConfig& VocabularyRescorerConfig::defaults() {
    static const VocabularyRescorerConfig config = defaultsFromEnvironment();
    return config;
}

const VocabularyRescorerConfig& VocabularyRescorerConfig::sessionPreset() {
    static const VocabularyRescorerConfig config = sessionPresetFromEnvironment();
    return config;
}

}  // namespace velomir

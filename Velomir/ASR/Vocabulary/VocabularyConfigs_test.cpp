/*
 * Checks that the vocabulary and rescorer configs refuse bad values and describe themselves
 * exactly. The refusal tests start from a valid config and pair a change to a single field with
 * the text fragments expected in the ASRError, normally the field's name and the value it got. The
 * description tests compare whole strings, so a renamed field, another order or another number
 * format makes them fail.
 */
#include "Velomir/ASR/Vocabulary/CustomVocabularyConfig.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velomir {
namespace {

// NaN is false in every ordered comparison, so a check that only asks whether a value is too low
// or too high would let it pass. The cases using it make sure that it is refused.
constexpr float kVocabularyNan = std::numeric_limits<float>::quiet_NaN();

// A config with every field set and in range, so a refusal can be put down to the one change made
// to it. The two terms differ on purpose: the second has no weight or aliases, and its index of 1
// shows that messages name the right element.
CustomVocabularyConfig kubernetesVocabulary() {
    CustomVocabularyConfig config;
    config.alpha = 0.5f;
    config.terms = {CustomVocabularyTerm("Kubernetes", 10.0f, std::vector<std::string>{"kube"}),
                    CustomVocabularyTerm("Quendra")};
    config.minCtcScore = -12.0f;
    config.minSimilarity = 0.52f;
    config.minCombinedConfidence = 0.54f;
    config.minTermLength = 3;
    return config;
}

TEST(CustomVocabularyConfigValidation, RefusesEachValueOutOfRangeNamingItAndTheValue) {
    using VocabularyCase = testing::ConfigRefusalCase<CustomVocabularyConfig>;
    // An infinite score and a NaN weight are refused like values out of range. The terms are
    // checked one by one, and the message carries the index, as in terms[1].text.
    testing::expectConfigRefusals<ASRError>(
        kubernetesVocabulary(),
        std::vector<VocabularyCase>{
            {[](CustomVocabularyConfig& c) { c.alpha = -0.5f; }, {"alpha must be", "got -0.5"}},
            {[](CustomVocabularyConfig& c) { c.alpha = kVocabularyNan; }, {"alpha", "got nan"}},
            {[](CustomVocabularyConfig& c) { c.minCtcScore = -std::numeric_limits<float>::infinity(); },
             {"minCtcScore", "got -inf"}},
            {[](CustomVocabularyConfig& c) { c.minSimilarity = 1.5f; }, {"minSimilarity must be within [0, 1], got 1.5"}},
            {[](CustomVocabularyConfig& c) { c.minCombinedConfidence = -0.1f; }, {"minCombinedConfidence", "got -0.1"}},
            {[](CustomVocabularyConfig& c) { c.minTermLength = -1; }, {"minTermLength", "got -1"}},
            {[](CustomVocabularyConfig& c) { c.terms[1].text.clear(); }, {"terms[1].text must be not empty"}},
            {[](CustomVocabularyConfig& c) { c.terms[0].weight = kVocabularyNan; }, {"terms[0].weight", "got nan"}},
        });
    // Absent thresholds take the defaults later and need no check.
    EXPECT_NO_THROW(CustomVocabularyConfig{}.validate());
}

TEST(CustomVocabularyConfigValidation, DescribesTheCountsAndThresholds) {
    // Whole-valued floats keep a decimal, as in -12.0, while the integer length prints as a plain
    // 3. Terms are only counted, not listed.
    EXPECT_EQ(kubernetesVocabulary().describe(),
              "terms=2, alpha=0.5, minCtcScore=-12.0, minSimilarity=0.52, minCombinedConfidence=0.54, minTermLength=3");
    // An absent value prints as none, which sets it apart from a threshold of zero.
    EXPECT_EQ(CustomVocabularyConfig{}.describe(),
              "terms=0, alpha=none, minCtcScore=none, minSimilarity=none, minCombinedConfidence=none, minTermLength=none");
}

TEST(VocabularyRescorerConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    using RescorerCase = testing::ConfigRefusalCase<VocabularyRescorerConfig>;
    // The default config is the starting point here, so these cases also rely on the defaults
    // themselves being valid.
    testing::expectConfigRefusals<ASRError>(
        VocabularyRescorerConfig{},
        std::vector<RescorerCase>{
            {[](VocabularyRescorerConfig& c) { c.referenceTokenCount = 0; }, {"referenceTokenCount", "got 0"}},
            {[](VocabularyRescorerConfig& c) { c.shortTermCbwTaperExponent = kVocabularyNan; },
             {"shortTermCbwTaperExponent", "got nan"}},
            {[](VocabularyRescorerConfig& c) { c.spotterRescueMinSimilarity = 2.0f; },
             {"spotterRescueMinSimilarity must be within [0, 1], got 2.0"}},
            {[](VocabularyRescorerConfig& c) { c.spotterRescueMultiWordMinSimilarity = -0.5f; },
             {"spotterRescueMultiWordMinSimilarity", "got -0.5"}},
        });
    // Pins the default values as well as the format, so changing a default means changing this
    // string too.
    EXPECT_EQ(VocabularyRescorerConfig{}.describe(),
              "useAdaptiveThresholds=true, referenceTokenCount=3, shortTermCbwTaperPivot=1, "
              "shortTermCbwTaperExponent=2.0, spotterRescueMinSimilarity=0.0, "
              "spotterRescueMultiWordMinSimilarity=0.0, spotterRescueEnabled=true");
}

}  // namespace
}  // namespace velomir

/*
 * Checks the size classes at their bounds, the strictness of the environment readers and how the
 * rescorer's configurations take up the overrides. The parsing tests set one variable at a time
 * and read it back through the accessors, where a rejected value shows as the accessor's default.
 * The configuration test compares the default, the preset and the cached preset while the same
 * variables change, so the order of its steps matters.
 */
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"

#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

namespace cb = ContextBiasingConstants;

TEST(ContextBiasingConstantsTest, VocabularySizeClassesHaveStrictBounds) {
    const struct {
        // Both sides of each bound are covered: 10 and 100 still belong to the smaller class, 11
        // and 101 to the next.
        std::size_t terms;
        float minSimilarity;
    } rows[] = {{0, 0.50f}, {10, 0.50f}, {11, 0.55f}, {100, 0.55f}, {101, 0.60f}};
    for (const auto& row : rows)
        EXPECT_EQ(cb::vocabSizeConfig(row.terms), (cb::VocabSizeConfig{row.minSimilarity, 4.5f})) << row.terms;
}

TEST(ContextBiasingConstantsTest, TheTaperPivotIsASignAndDigitsOnly) {
    const struct {
        const char* value;
        // A pivot of 1 means the text was rejected and the default took its place, so no accepted
        // row uses 1. The last row is one past the largest 64-bit value and is rejected, not
        // clamped.
        std::int64_t pivot;
    } rows[] = {{"+4", 4}, {"-3", -3}, {"12", 12}, {" 4", 1}, {"4 ", 1}, {"4.0", 1}, {"", 1}, {"+", 1},
                {"+-4", 1}, {"0x10", 1}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
                {"9223372036854775808", 1}};
    testhub::ScopedEnvironment environment;
    environment.set("ORVEL_CBW_TAPER_PIVOT", std::nullopt);
    EXPECT_EQ(cb::cbwTaperPivot(), 1);
    for (const auto& row : rows) {
        environment.set("ORVEL_CBW_TAPER_PIVOT", row.value);
        EXPECT_EQ(cb::cbwTaperPivot(), row.pivot) << '"' << row.value << '"';
    }
}

TEST(ContextBiasingConstantsTest, FloatsAreWhatTheCLocaleReadsWhole) {
    const struct {
        const char* value;
        std::optional<float> parsed;
    } rows[] = {{"1.5", 1.5f}, {"+1.5", 1.5f}, {"-2e-1", -0.2f}, {"0x1p3", 8.0f}, {"inf", INFINITY},
                {"1.5 ", std::nullopt}, {" 1.5", std::nullopt}, {"\t1.5", std::nullopt}, {"1,5", std::nullopt},
                {"high", std::nullopt}, {"", std::nullopt}};
    testhub::ScopedEnvironment environment;
    for (const auto& row : rows) {
        environment.set("ORVEL_CBW_TAPER_EXP", row.value);
        // The reader shows the rejection itself; the accessor below shows the 2.0 that replaces
        // it.
        EXPECT_EQ(cb::environmentFloat("ORVEL_CBW_TAPER_EXP"), row.parsed) << '"' << row.value << '"';
        EXPECT_EQ(cb::cbwTaperExponent(), row.parsed.value_or(2.0f)) << '"' << row.value << '"';
    }
    environment.set("ORVEL_CBW_TAPER_EXP", "nan");
    // NaN parses as a value, so the default does not apply, and since it never equals itself an
    // equality check could not confirm it.
    EXPECT_TRUE(std::isnan(cb::cbwTaperExponent()));
}

TEST(ContextBiasingConstantsTest, TheRescueSwitchKnowsFourWordsEachWay) {
    const struct {
        const char* value;
        bool enabled;
    } rows[] = {{"No", false}, {"OFF", false}, {"0", false}, {"False", false}, {"disabled", true},
                {"YES", true}, {"", true}, {" off", true}};
    testhub::ScopedEnvironment environment;
    for (const auto& row : rows) {
        environment.set("ORVEL_SPOTTER_RESCUE", row.value);
        EXPECT_EQ(cb::spotterRescueEnabled(), row.enabled) << '"' << row.value << '"';
    }
    environment.set("ORVEL_SPOTTER_RESCUE", "maybe");
    // Through the accessor an unknown word looks the same as "yes"; the reader alone tells them
    // apart.
    EXPECT_EQ(cb::environmentBool("ORVEL_SPOTTER_RESCUE"), std::nullopt);
}

TEST(VocabularyRescorerConfigTest, TheDefaultReadsTheRescueFloorsAndThePresetDoesNot) {
    testhub::ScopedEnvironment environment;
    // Starts with no overrides, so values from the surrounding environment cannot sway the
    // comparisons with plain defaults.
    for (const char* name : {"ORVEL_CBW_TAPER_PIVOT", "ORVEL_CBW_TAPER_EXP", "ORVEL_SPOTTER_MIN_SIM",
                             "ORVEL_SPOTTER_MIN_SIM_MULTI", "ORVEL_SPOTTER_RESCUE"})
        environment.set(name, std::nullopt);
    EXPECT_EQ(cb::spotterMinSimilarityOverride(), std::nullopt);
    EXPECT_EQ(VocabularyRescorerConfig::defaultsFromEnvironment(), VocabularyRescorerConfig{});
    // Without overrides the preset differs from the defaults in these two floors alone.
    VocabularyRescorerConfig preset;
    preset.spotterRescueMinSimilarity = 0.3f;
    preset.spotterRescueMultiWordMinSimilarity = 0.5f;
    EXPECT_EQ(VocabularyRescorerConfig::sessionPresetFromEnvironment(), preset);

    environment.set("ORVEL_SPOTTER_MIN_SIM", "0.7");
    environment.set("ORVEL_SPOTTER_MIN_SIM_MULTI", "0.8");
    environment.set("ORVEL_CBW_TAPER_PIVOT", "3");
    environment.set("ORVEL_SPOTTER_RESCUE", "off");
    const auto overridden = VocabularyRescorerConfig::defaultsFromEnvironment();
    EXPECT_EQ(overridden.spotterRescueMinSimilarity, 0.7f);
    EXPECT_EQ(overridden.spotterRescueMultiWordMinSimilarity, 0.8f);
    EXPECT_EQ(overridden.shortTermCbwTaperPivot, 3);
    EXPECT_FALSE(overridden.spotterRescueEnabled);
    // The floors stay at 0.3 and 0.5 despite the 0.7 and 0.8 just set, while the pivot and the
    // switch do follow the environment.
    const auto presetNow = VocabularyRescorerConfig::sessionPresetFromEnvironment();
    EXPECT_EQ(presetNow.spotterRescueMinSimilarity, 0.3f);
    EXPECT_EQ(presetNow.spotterRescueMultiWordMinSimilarity, 0.5f);
    EXPECT_EQ(presetNow.shortTermCbwTaperPivot, 3);
    EXPECT_FALSE(presetNow.spotterRescueEnabled);
    // Built once: what the cached preset holds no longer follows the environment.
    const auto first = VocabularyRescorerConfig::sessionPreset();
    environment.set("ORVEL_CBW_TAPER_PIVOT", "9");
    EXPECT_EQ(VocabularyRescorerConfig::sessionPreset(), first);
}

}  // namespace
}  // namespace velomir

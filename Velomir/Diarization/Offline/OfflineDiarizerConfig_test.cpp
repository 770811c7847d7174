/*
 * Checks the offline diarizer settings: defaults, derived sizes, both constructors, each
 * validation message, the limits that are still allowed, the speaker-count helpers and the
 * one-line description. Most tests start from the defaults, change as little as possible and look
 * at the outcome, so a failure points to one rule. Messages and the description are compared as
 * whole strings, so rewording or reordering them in the implementation requires an edit here too.
 */
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"

#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"


#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

using Case = OfflineDiarizationError::Case;
// Lives at namespace scope so that the lambdas in the tables can use it without a capture.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

TEST(OfflineDiarizerConfig, DefaultsAndDerivedWindowAndStep) {
    const auto config = OfflineDiarizerConfig::defaults();
    EXPECT_NO_THROW(config.validate());
    EXPECT_EQ(config.segmentation.windowSamples(), 160000);
    EXPECT_EQ(config.segmentation.stepSamples(), 32000);
    // Ties the two ways of building defaults together: the constructor taking one record per stage
    // must give the same value as defaults(). The final false is exposeChunkEmbeddings.
    EXPECT_EQ(config, OfflineDiarizerConfig(OfflineDiarizerConfig::Segmentation::defaults(),
                                            OfflineDiarizerConfig::Embedding::defaults(),
                                            OfflineDiarizerConfig::Clustering::defaults(),
                                            OfflineDiarizerConfig::VBx::defaults(),
                                            OfflineDiarizerConfig::PostProcessing::defaults(),
                                            OfflineDiarizerConfig::ZeroVoteReembed::defaults(),
                                            OfflineDiarizerConfig::Export::defaults(), false));
    // Every argument differs from its default, so a parameter the constructor failed to store
    // would leave a default behind. Many neighbours have the same type, and the compiler cannot
    // detect a swap between them.
    const OfflineDiarizerConfig flat(12.0, 8000, 0.1, 0.2, 0.5, 0.6f, 0.4f, 16, false, 2.0,
                                     OfflineDiarizerConfig::MaskSimilarity{0.9f}, 0.7, 0.1, 0.9, 5,
                                     0.01, 0.3, false, std::string("out.json"));
    // 12.0 s × 8000 = 96,000, which shows that both the duration and the rate arrived in their own
    // fields.
    EXPECT_EQ(flat.segmentation.windowSamples(), 96000);
    EXPECT_EQ(flat.clustering.threshold, 0.7);
    // The expected value is wrapped in the variant type because the field is a variant; equality
    // then needs the same alternative and the same threshold.
    EXPECT_EQ(flat.embedding.skipStrategy,
              OfflineDiarizerConfig::EmbeddingSkipStrategy(OfflineDiarizerConfig::MaskSimilarity{0.9f}));
    EXPECT_EQ(flat.vbx.maxIterations, 5);
    EXPECT_EQ(flat.exportSettings.embeddingsPath, "out.json");
    // The flat constructor has no parameter for the speaker count or for constrained assignment,
    // so both must still hold their defaults.
    EXPECT_EQ(flat.clustering.numSpeakers, std::nullopt);
    EXPECT_TRUE(flat.clustering.constrainedAssignment);

    auto tiny = config;
    // The shortcut writes through to the nested field. The step becomes 0.000001 × 160,000 = 0.16,
    // truncates to 0 and is lifted to the minimum of 1.
    tiny.stepRatio() = 0.000001;
    EXPECT_EQ(tiny.segmentation.stepSamples(), 1);
    auto huge = config;
    // Infinity times the sample rate stays infinite, and the conversion must saturate instead of
    // performing an undefined cast.
    huge.windowDurationSeconds() = std::numeric_limits<double>::infinity();
    EXPECT_EQ(huge.segmentation.windowSamples(), std::numeric_limits<std::int64_t>::max());
}

TEST(OfflineDiarizerConfig, ValidationReportsTheFirstBrokenRule) {
    using Change = std::function<void(OfflineDiarizerConfig&)>;
    // One case of the table: the edit to apply, the error case expected from it and the full
    // what() text.
    struct Row {
        Change change;
        Case errorCase;
        std::string description;
    };
    const std::string bad = "Invalid configuration: ";
    // Each row starts from valid defaults, so its edit is the sole cause of the error. The row
    // with threshold 2.5 and window 0 breaks two rules on purpose and expects the one checked
    // first. The not-a-number rows cover comparisons that would let the value through if written
    // the other way round. The texts also fix the number format: 0 prints as "0.0", and 0.6f as
    // "0.6" without the digits of its double value.
    const Row rows[] = {
        {[](auto& c) { c.clusteringThreshold() = 0; }, Case::invalidConfiguration,
         bad + "clustering.threshold must be within (0, 2], got 0.0"},
        {[](auto& c) { c.clusteringThreshold() = 2.5; c.windowDurationSeconds() = 0; },
         Case::invalidConfiguration, bad + "clustering.threshold must be within (0, 2], got 2.5"},
        {[](auto& c) { c.clusteringThreshold() = notANumber; }, Case::invalidConfiguration,
         bad + "clustering.threshold must be within (0, 2], got nan"},
        {[](auto& c) { c.warmStartFb() = 0; }, Case::invalidConfiguration,
         bad + "clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=0.0)"},
        {[](auto& c) { c.windowDurationSeconds() = -1; }, Case::invalidConfiguration,
         bad + "segmentation.windowDurationSeconds must be positive, got -1.0"},
        {[](auto& c) { c.sampleRate() = 0; }, Case::invalidConfiguration,
         bad + "sampleRate must be positive"},
        {[](auto& c) { c.stepRatio() = 1.5; }, Case::invalidConfiguration,
         bad + "segmentation.stepRatio must be within (0, 1], got 1.5"},
        {[](auto& c) { c.batchSize() = 0; }, Case::invalidBatchSize,
         "Invalid batch size: embeddingBatchSize must be > 0"},
        {[](auto& c) { c.batchSize() = 33; }, Case::invalidBatchSize,
         "Invalid batch size: embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {[](auto& c) { c.maxIterations() = 0; }, Case::invalidConfiguration,
         bad + "maxVBxIterations must be > 0, got 0"},
        {[](auto& c) { c.convergenceTolerance() = notANumber; }, Case::invalidConfiguration,
         bad + "convergenceTolerance must be positive"},
        {[](auto& c) { c.minSegmentDurationSeconds() = -0.5; }, Case::invalidConfiguration,
         bad + "embedding.minSegmentDuration must be >= 0"},
        {[](auto& c) { c.minGapDurationSeconds() = -1; }, Case::invalidConfiguration,
         bad + "minGapDuration must be >= 0"},
        {[](auto& c) { c.zeroVoteReembed.minDurationSeconds = -0.25; }, Case::invalidConfiguration,
         bad + "zeroVoteReembed.minDurationSeconds must be >= 0, got -0.25"},
        {[](auto& c) { c.minDurationOn() = -1; }, Case::invalidConfiguration,
         bad + "segmentation.minDurationOn must be >= 0"},
        {[](auto& c) { c.minDurationOff() = -1; }, Case::invalidConfiguration,
         bad + "segmentation.minDurationOff must be >= 0"},
        {[](auto& c) { c.speechOnsetThreshold() = std::numeric_limits<float>::quiet_NaN(); },
         Case::invalidConfiguration, bad + "speechOnsetThreshold must be within [0, 1], got nan"},
        {[](auto& c) { c.speechOffsetThreshold() = 0.6f; }, Case::invalidConfiguration,
         bad + "speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
    };
    for (const auto& row : rows) {
        // A fresh config for each row keeps one row's edit from leaking into the next.
        auto config = OfflineDiarizerConfig::defaults();
        row.change(config);
        try {
            config.validate();
            // Reached only if validate returned normally. It records a failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "no error for " << row.description;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.errorCase(), row.errorCase);
            // what() is a C string, but the other operand is a std::string, so the contents are
            // compared and not the pointers.
            EXPECT_EQ(error.what(), row.description);
        }
    }
}

TEST(OfflineDiarizerConfig, BoundaryValuesPass) {
    // The closed ends of the ranges: 1 for the step ratio, 32 for the batch size, 2 for the
    // clustering threshold, and an offset equal to the onset. Turning any of these checks into a
    // strict comparison would break this test.
    const std::function<void(OfflineDiarizerConfig&)> changes[] = {
        [](auto& c) { c.stepRatio() = 1.0; },
        [](auto& c) { c.batchSize() = 32; },
        [](auto& c) { c.clusteringThreshold() = 2.0; },
        [](auto& c) { c.speechOffsetThreshold() = c.speechOnsetThreshold(); },
    };
    for (const auto& change : changes) {
        auto config = OfflineDiarizerConfig::defaults();
        change(config);
        EXPECT_NO_THROW(config.validate());
    }
}

TEST(OfflineDiarizerConfig, SpeakerCountAndBoundsReplaceEachOther) {
    // The calls are chained so that each starts with the other kind of setting present, which is
    // what makes the clearing visible.
    auto bounded = OfflineDiarizerConfig::defaults().withSpeakerBounds(2, 4);
    EXPECT_EQ(bounded.clustering.minSpeakers, 2);
    EXPECT_EQ(bounded.clustering.maxSpeakers, 4);
    auto counted = bounded.withSpeakerCount(3);
    EXPECT_EQ(counted.clustering.numSpeakers, 3);
    // An optional is true when it holds a value, so the expression is false only if both bounds
    // are empty.
    EXPECT_FALSE(counted.clustering.minSpeakers || counted.clustering.maxSpeakers);
    // The empty minimum must stay empty, and the count of 3 from the previous step must be gone.
    auto rebounded = counted.withSpeakerBounds(std::nullopt, 5);
    EXPECT_FALSE(rebounded.clustering.numSpeakers || rebounded.clustering.minSpeakers);
    EXPECT_EQ(rebounded.clustering.maxSpeakers, 5);
}

TEST(OfflineDiarizerConfig, DescribesEveryStageOnOneLine) {
    // Setting a count while the bounds stay unset shows both forms of an optional in one string:
    // "3" and "none".
    auto config = OfflineDiarizerConfig::defaults().withSpeakerCount(3);
    // Replaces the default strategy to exercise the form that carries a number; 0.95f has to print
    // as 0.95, not as 0.949999988.
    config.embedding.skipStrategy = OfflineDiarizerConfig::MaskSimilarity{0.95f};
    // Covers the order, the separators and the number format of every entry, so a setting added to
    // describe must be added here at the same position.
    EXPECT_EQ(config.describe(),
              "segmentation.windowDurationSeconds=10.0, segmentation.sampleRate=16000, segmentation.minDurationOn=0.0, "
              "segmentation.minDurationOff=0.0, segmentation.stepRatio=0.2, segmentation.speechOnsetThreshold=0.5, "
              "segmentation.speechOffsetThreshold=0.5, embedding.batchSize=32, embedding.excludeOverlap=true, "
              "embedding.minSegmentDurationSeconds=1.0, embedding.skipStrategy=maskSimilarity(0.95), "
              "clustering.threshold=0.6, clustering.warmStartFa=0.07, clustering.warmStartFb=0.8, "
              "clustering.minSpeakers=none, clustering.maxSpeakers=none, clustering.numSpeakers=3, "
              "clustering.constrainedAssignment=true, vbx.maxIterations=20, vbx.convergenceTolerance=0.0001, "
              "postProcessing.minGapDurationSeconds=0.1, postProcessing.exclusiveSegments=true, "
              "zeroVoteReembed.enabled=false, zeroVoteReembed.minDurationSeconds=0.4, export.embeddingsPath=none, "
              "exposeChunkEmbeddings=false");
}

}  // namespace
}  // namespace velomir

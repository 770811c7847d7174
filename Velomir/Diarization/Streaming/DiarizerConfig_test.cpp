/*
 * Holds the default settings, the chunk geometry and the refusals of the streaming diarizer's
 * config in place. Geometry is tested through chunking() with tables of durations, overlaps and
 * sample rates, and single settings through validate(). The last test also shows where the two
 * divide: a config may be valid setting by setting while its chunk lengths do not fit together.
 */
#include "Velomir/Diarization/Streaming/DiarizerConfig.hpp"

#include "Velomir/Errors/DiarizerError.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

TEST(DiarizerConfig, DefaultsAreTheStreamingDiarizersSettings) {
    const auto c = DiarizerConfig::defaults();
    // The f suffix matters: 0.7 as a double differs from 0.7f, and the comparison would fail.
    EXPECT_EQ(c.clusteringThreshold, 0.7f);
    EXPECT_EQ(c.minSpeechDuration, 1.0f);
    EXPECT_EQ(c.minEmbeddingUpdateDuration, 2.0f);
    EXPECT_EQ(c.minSilenceGap, 0.5f);
    EXPECT_EQ(c.numClusters, -1);
    EXPECT_EQ(c.minActiveFramesCount, 10.0f);
    EXPECT_FALSE(c.debugMode);
    EXPECT_EQ(c.chunkDuration, 10.0f);
    EXPECT_EQ(c.chunkOverlap, 0.0f);
}

TEST(DiarizerConfig, ChunksInWholeSecondsRoundedHalfAwayFromZero) {
    struct Case {
        float duration, overlap;
        std::int64_t sampleRate, chunkSize, step;
    };
    // 9.5 s rounds to 10 s and 9.4 s to 9 s, which is 9 × 16000 = 144000 samples. The step is
    // duration less overlap: 10 - 12 = -2 s gives -32000, and an overlap of -1 s gives 11 s or
    // 176000.
    const Case cases[] = {
        {10, 0, 16000, 160000, 160000}, {9.5f, 0, 16000, 160000, 160000}, {9.4f, 0, 16000, 144000, 144000},
        {10, 2, 16000, 160000, 128000}, {10, 0, 8000, 80000, 80000},
        {10, 12, 16000, 160000, -32000},  // a negative step cuts no chunks
        {10, -0.5f, 16000, 160000, 176000},  // -0.5 rounds to -1
    };
    for (const auto& c : cases) {
        DiarizerConfig config;
        config.chunkDuration = c.duration;
        config.chunkOverlap = c.overlap;
        // The parentheses around the expected value are needed because the macro would otherwise
        // split it at the comma inside the braces.
        EXPECT_EQ(config.chunking(c.sampleRate), (DiarizerConfig::Chunking{c.chunkSize, c.step}))
            << c.duration << " s overlapping " << c.overlap << " s at " << c.sampleRate;
    }
}

TEST(DiarizerConfig, RefusesChunkingThatCannotCutChunks) {
    struct Case {
        float duration, overlap;
        std::int64_t sampleRate;
    };
    // Far above 2^63, about 9.2e18, so it already fails as a number of seconds. By contrast 6e14 s
    // fits, and only its product with 16000, about 9.6e18, overflows.
    const float huge = 1e30f;
    const Case cases[] = {
        {10, 10, 16000},                                  // a step of 0 would never end
        {10.4f, 9.6f, 16000},                             // the same after rounding
        {10, 0, 0},                                       // no sample rate
        {10, 0, -16000},
        {huge, 0, 16000},                                 // outside the 64-bit range
        {std::numeric_limits<float>::quiet_NaN(), 0, 16000},
        {6e14f, 0, 16000},                                // samples overflow
        {0, -1, 16000},                                   // chunks of no samples
    };
    // The last row has a positive step of 16000 samples, so it is the chunk size of 0 that gets it
    // refused.
    for (const auto& c : cases) {
        DiarizerConfig config;
        config.chunkDuration = c.duration;
        config.chunkOverlap = c.overlap;
        // Caught by hand, not with EXPECT_THROW, so that the error's case can be checked as well
        // as its type.
        try {
            config.chunking(c.sampleRate);
            ADD_FAILURE() << c.duration << " s overlapping " << c.overlap << " s at " << c.sampleRate;
        } catch (const DiarizerError& error) {
            EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed) << error.what();
        }
    }
}

TEST(DiarizerConfig, ValidationNamesTheSettingAndItsValue) {
    using StreamingCase = testing::ConfigRefusalCase<DiarizerConfig>;
    // NaN is false in every ordered comparison, so these rows catch a check rewritten as "value <
    // 0", which would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row pairs a change to one setting with the pieces of text that the refusal must
    // contain, the setting's name and the value it got.
    testing::expectConfigRefusals<DiarizerError>(
        DiarizerConfig::defaults(),
        std::vector<StreamingCase>{
            {[](DiarizerConfig& c) { c.clusteringThreshold = 0; }, {"clusteringThreshold", "got 0.0"}},
            {[nan](DiarizerConfig& c) { c.clusteringThreshold = nan; }, {"clusteringThreshold", "got nan"}},
            {[](DiarizerConfig& c) { c.minSpeechDuration = -1; }, {"minSpeechDuration must be 0 or more, got -1.0"}},
            {[](DiarizerConfig& c) { c.minEmbeddingUpdateDuration = -0.5f; }, {"minEmbeddingUpdateDuration", "got -0.5"}},
            {[nan](DiarizerConfig& c) { c.minSilenceGap = nan; }, {"minSilenceGap", "got nan"}},
            {[](DiarizerConfig& c) { c.minActiveFramesCount = -10; }, {"minActiveFramesCount", "got -10.0"}},
            {[](DiarizerConfig& c) { c.chunkDuration = std::numeric_limits<float>::infinity(); },
             {"chunkDuration", "got inf"}},
            {[nan](DiarizerConfig& c) { c.chunkOverlap = nan; }, {"chunkOverlap", "got nan"}},
        });
    // An overlap longer than the chunk cuts no chunks; chunking() owns that geometry.
    auto longOverlap = DiarizerConfig::defaults();
    // 20 s against the default duration of 10 s is still a finite number, which is all validate()
    // asks of it. chunking() accepts it too, with a negative step.
    longOverlap.chunkOverlap = 20;
    EXPECT_NO_THROW(longOverlap.validate());
    // Fixes the order of the settings as well as the number format: floats show a decimal even
    // when whole, and integers do not.
    EXPECT_EQ(DiarizerConfig::defaults().describe(),
              "clusteringThreshold=0.7, minSpeechDuration=1.0, minEmbeddingUpdateDuration=2.0, minSilenceGap=0.5, "
              "numClusters=-1, minActiveFramesCount=10.0, debugMode=false, chunkDuration=10.0, chunkOverlap=0.0");
}

}  // namespace
}  // namespace velomir

/*
 * Pins the variant table, the model file paths and the arithmetic of the configurations to literal
 * numbers. The first test walks through variants and their geometry, then probes matching and file
 * names; the second feeds out-of-range values to the normalising function and checks the derived
 * frame counts.
 */
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

#include <gtest/gtest.h>

namespace velomir::ModelNames {
namespace {

TEST(SortformerNames, VariantsFilesAndConfigurations) {
    using Sortformer::ModelPrecision;
    using Sortformer::Variant;
    // Holds what differs between variants; the left context of 1 and the cache length of 188 are
    // common to the listed rows and are checked as constants in the loop.
    struct Case {
        Variant variant;
        const char* modelName;
        int chunkLen, chunkRightContext, fifoLen, spkcacheUpdatePeriod;
    };
    for (const Case& c :
         {Case{Variant::fastV2, "Sortformer_v2", 6, 7, 40, 31},
          Case{Variant::fastV2_1, "Sortformer_v2.1", 6, 7, 40, 31},
          Case{Variant::balancedV2, "SortformerViraziLow_v2", 6, 7, 188, 144},
          Case{Variant::balancedV2_1, "SortformerViraziLow_v2.1", 6, 7, 188, 144},
          Case{Variant::highContextV2, "SortformerViraziHigh_v2", 340, 40, 40, 340},
          Case{Variant::highContextV2_1, "SortformerViraziHigh_v2.1", 340, 40, 40, 340},
          Case{Variant::efficientV2_1, "SortformerEfficient_v2.1", 25, 7, 40, 31}}) {
        // Adds the model name to a failure message, since the rows share the same assertion lines.
        SCOPED_TRACE(c.modelName);
        EXPECT_EQ(Sortformer::modelName(c.variant), c.modelName);
        const auto config = Sortformer::config(c.variant);
        EXPECT_EQ(config.modelVariant, c.variant);
        EXPECT_EQ(config.chunkLen, c.chunkLen);
        EXPECT_EQ(config.chunkRightContext, c.chunkRightContext);
        EXPECT_EQ(config.fifoLen, c.fifoLen);
        EXPECT_EQ(config.spkcacheUpdatePeriod, c.spkcacheUpdatePeriod);
        EXPECT_EQ(config.chunkLeftContext, 1);
        EXPECT_EQ(config.spkcacheLen, 188);
        EXPECT_EQ(config.precision, ModelPrecision::fp16);
        EXPECT_TRUE(Sortformer::matches(c.variant, config));
        EXPECT_EQ(config.modelFile(), "v3/fp16/" + std::string(c.modelName) + ".mlmodelc");
    }
    EXPECT_EQ(Sortformer::modelFile(Variant::highContextV2_1, ModelPrecision::palettized),
              "v3/palettized/SortformerViraziHigh_v2.1.mlmodelc");
    EXPECT_EQ(Sortformer::modelFile(Sortformer::defaultVariant), Sortformer::defaultModelFile);
    // FIFO and cache lengths agree here, so the window alone decides: 112 mel frames against 264.
    EXPECT_FALSE(
        Sortformer::matches(Variant::fastV2_1, Sortformer::config(Variant::efficientV2_1)));
    // Changes the cache length alone, to show that it is enough to break a match.
    auto moved = Sortformer::config(Variant::fastV2_1);
    moved.spkcacheLen = 200;
    EXPECT_FALSE(Sortformer::matches(Variant::fastV2_1, moved));
    EXPECT_EQ(SortformerConfig{}.modelFile(), std::nullopt);
    EXPECT_EQ(OfflineSortformerConfig{ModelPrecision::palettized}.modelFile(),
              "v3/palettized/SortformerOffline_v2.1.mlmodelc");
    EXPECT_EQ(fromRawValue<ModelPrecision>("palettized"), ModelPrecision::palettized);
}

TEST(SortformerConfig, NormalisesAndDerivesFromOneTable) {
    using Sortformer::ModelPrecision;
    using Sortformer::Variant;
    // Fixes the contexts at 1 and 7 and the FIFO at 40, so the upper limit of the period is
    // chunkLen + 40.
    auto made = [](int chunkLen, int spkcacheLen, int period, int silenceFrames = 3) {
        return SortformerConfig::make(std::nullopt, ModelPrecision::fp16, chunkLen, 1, 7, 40, spkcacheLen, period,
                                      silenceFrames);
    };
    EXPECT_EQ(made(0, 188, 31).chunkLen, 1);
    // The floor for 4 speakers with 3 silence frames each is (3 + 1) * 4 = 16.
    EXPECT_EQ(made(6, 10, 31).spkcacheLen, 16);
    // Above the range the period drops to 40 + 6 = 46; below it, in the next check, it rises to
    // the chunk length.
    EXPECT_EQ(made(6, 188, 100).spkcacheUpdatePeriod, 46);
    EXPECT_EQ(made(6, 188, 2).spkcacheUpdatePeriod, 6);
    EXPECT_EQ(made(6, 188, 31).numSpeakers, 4);
    EXPECT_EQ(made(6, 188, 31).maxIndex, 99999);

    EXPECT_EQ(SortformerConfig::defaultPreset(), SortformerConfig::preset(Variant::fastV2_1));
    // (6 + 1 + 7) * 8 = 112; the next two follow the same sum, with (25 + 1 + 7) * 8 = 264 and
    // (340 + 1 + 40) * 8 = 3048.
    EXPECT_EQ(SortformerConfig::defaultPreset().chunkMelFrames(), 112);
    EXPECT_EQ(SortformerConfig::preset(Variant::efficientV2_1).chunkMelFrames(), 264);
    EXPECT_EQ(SortformerConfig::preset(Variant::highContextV2).chunkMelFrames(), 3048);
    // The core leaves out both contexts: 340 * 8 = 2720.
    EXPECT_EQ(SortformerConfig::preset(Variant::highContextV2_1).coreChunkMelFrames(), 2720);
    // 8 * 160 / 16000 = 0.08, compared with a float tolerance because the value is computed in
    // single precision.
    for (auto variant : Sortformer::allVariants) EXPECT_FLOAT_EQ(SortformerConfig::preset(variant).frameDurationSeconds(), 0.08f);
    EXPECT_TRUE(SortformerConfig::preset(Variant::fastV2).isCompatible(SortformerConfig::preset(Variant::fastV2_1)));
    // Both windows are 112 mel frames, so the FIFO lengths of 40 and 188 make the difference.
    EXPECT_FALSE(SortformerConfig::preset(Variant::fastV2_1).isCompatible(SortformerConfig::preset(Variant::balancedV2_1)));
    EXPECT_EQ(Sortformer::caseName(Variant::highContextV2_1), "highContextV2_1");
}

}  // namespace
}  // namespace velomir::ModelNames

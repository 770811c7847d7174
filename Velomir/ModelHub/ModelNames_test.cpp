#include "Velomir/ModelHub/ModelNames.hpp"

#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

#include <gtest/gtest.h>

namespace velomir::ModelNames {
namespace {

TEST(ModelNames, ComposedFileNames) {
    using LSEEND::StepSize;
    using LSEEND::Variant;
    const std::pair<std::string, std::string> cases[] = {
        {LocalVQE::modelFileName(LocalVqeVariant::v12, LocalVqeChunk::batch256ms),
         "localvqe-v1.2-1.3M-256ms.mlmodelc"},
        {LocalVQE::modelFileName(LocalVqeVariant::v13, LocalVqeChunk::realtime16ms),
         "localvqe-v1.3-4.8M-16ms.mlmodelc"},
        {LocalVQE::variantKey(LocalVqeVariant::v13, LocalVqeChunk::batch256ms), "v1.3-256ms"},
        {ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_13_13"),
         std::string(ParakeetUnified::int8StreamingEncoderFile)},
        {ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::fp16, "70_13_13"),
         std::string(ParakeetUnified::fp16StreamingEncoderFile)},
        {ParakeetUnified::encoderFile(UnifiedEncoderPrecision::int8),
         "parakeet_unified_encoder_int8.mlmodelc"},
        {ParakeetUnified::encoderFile(UnifiedEncoderPrecision::fp16),
         "parakeet_unified_encoder.mlmodelc"},
        {LSEEND::modelName(Variant::callhome, StepSize::step300ms), "ls_eend_ch_300ms"},
        {lsEendModelStem(StepSize::step100ms, Variant::dihard3),
         "100ms/ls_eend_dih3_100ms.mlmodelc"},
        {LSEEND::description(Variant::dihard2), "ls_eend_dih2"},
        {PocketTTS::flowLMStepFile(PocketTtsPrecision::int8), "flowlm_stepv2.mlmodelc"},
        {PocketTTS::flowLMStepFile(PocketTtsPrecision::fp16), "flowlm_step.mlmodelc"},
        {vectorEstimatorPath(std::nullopt, std::nullopt), "VectorEstimator.mlmodelc"},
        {vectorEstimatorPath("int8", std::nullopt),
         "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"},
        {vectorEstimatorPath(std::nullopt, 128),
         "VectorEstimatorVariants/VectorEstimator_L128.mlmodelc"},
        {vectorEstimatorPath("int8", 256),
         "VectorEstimatorVariants/VectorEstimator_L256_int8.mlmodelc"},
        {Ostrel::synthesizerFile(640), "synthesizer_f640.mlmodelc"},
        {LuxTts::textEncoderPath("ane"), "ane/TextEncoder.mlmodelc"},
        {LuxTts::fmDecoderPath("gpu"), "gpu/FmDecoder.mlmodelc"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(ModelNames, LsEendEnumerations) {
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(0), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(6), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(5), LSEEND::StepSize::step500ms);
    EXPECT_EQ(LSEEND::description(LSEEND::StepSize::step200ms), "200ms");
    EXPECT_EQ(LSEEND::repo(LSEEND::Variant::callhome), Repo::lseendCallHome);
    EXPECT_EQ(LSEEND::allModelFiles().size(), 20u);
}

TEST(SortformerNames, VariantsFilesAndConfigurations) {
    using Sortformer::ModelPrecision;
    using Sortformer::Variant;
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
    EXPECT_FALSE(
        Sortformer::matches(Variant::fastV2_1, Sortformer::config(Variant::efficientV2_1)));
    auto moved = Sortformer::config(Variant::fastV2_1);
    moved.spkcacheLen = 200;
    EXPECT_FALSE(Sortformer::matches(Variant::fastV2_1, moved));
    EXPECT_EQ(SortformerConfig{}.modelFile(), std::nullopt);
    EXPECT_EQ(OfflineSortformerConfig{ModelPrecision::palettized}.modelFile(),
              "v3/palettized/SortformerOffline_v2.1.mlmodelc");
    EXPECT_EQ(fromRawValue<ModelPrecision>("palettized"), ModelPrecision::palettized);
}

TEST(NeighbourEnumerations, RawValues) {
    EXPECT_EQ(fromRawValue<LocalVqeChunk>("16ms"), LocalVqeChunk::realtime16ms);
    EXPECT_EQ(fromRawValue<LocalVqeVariant>("v1.2"), LocalVqeVariant::v12);
    EXPECT_EQ(fromRawValue<CanaryPrecision>("INT4"), std::nullopt);
    EXPECT_EQ(rawValue(PocketTtsModelPlacement::aneState), "ane-state");
    EXPECT_EQ(fromRawValue<ChatterboxNanoOutputCapacity>("extended"),
              ChatterboxNanoOutputCapacity::extended);
    EXPECT_EQ(fromRawValue<UnifiedEncoderPrecision>("fp16"), UnifiedEncoderPrecision::fp16);
}

}  // namespace
}  // namespace velomir::ModelNames

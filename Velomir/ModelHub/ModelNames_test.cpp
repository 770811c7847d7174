/*
 * Pins the composed model file names to literal text and checks the conversions between
 * enumerations and their raw values. These names are paths inside the repositories, so a changed
 * letter would make a cached or served file impossible to find. The tests call pure functions and
 * need neither network nor files.
 */
#include "Velomir/ModelHub/ModelNames.hpp"

#include <gtest/gtest.h>

namespace velomir::ModelNames {
namespace {

TEST(ModelNames, ComposedFileNames) {
    using LSEEND::StepSize;
    using LSEEND::Variant;
    // Each pair holds the composed name first and the expected one second. Both are std::string,
    // so results given as views are copied. The two streaming encoder rows compare with the fixed
    // constants, which keeps the composition rule and those constants from drifting apart.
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
    // EXPECT_EQ lets the loop go on, so one run shows all names that differ.
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(ModelNames, LsEendEnumerations) {
    // 0 and 6 lie just outside the accepted range 1 to 5, and 5 is its upper end.
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(0), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(6), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(5), LSEEND::StepSize::step500ms);
    EXPECT_EQ(LSEEND::description(LSEEND::StepSize::step200ms), "200ms");
    EXPECT_EQ(LSEEND::repo(LSEEND::Variant::callhome), Repo::lseendCallHome);
    // Four variants times five step sizes make 20 files.
    EXPECT_EQ(LSEEND::allModelFiles().size(), 20u);
}

TEST(NeighbourEnumerations, RawValues) {
    EXPECT_EQ(fromRawValue<LocalVqeChunk>("16ms"), LocalVqeChunk::realtime16ms);
    EXPECT_EQ(fromRawValue<LocalVqeVariant>("v1.2"), LocalVqeVariant::v12);
    // Raw values are matched with their case: "INT4" is not accepted as "int4".
    EXPECT_EQ(fromRawValue<CanaryPrecision>("INT4"), std::nullopt);
    EXPECT_EQ(rawValue(PocketTtsModelPlacement::aneState), "ane-state");
    EXPECT_EQ(fromRawValue<ChatterboxNanoOutputCapacity>("extended"),
              ChatterboxNanoOutputCapacity::extended);
    EXPECT_EQ(fromRawValue<UnifiedEncoderPrecision>("fp16"), UnifiedEncoderPrecision::fp16);
}

}  // namespace
}  // namespace velomir::ModelNames

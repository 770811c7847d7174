// The Ostrel engine's records: the error texts, the two variants and what each selects.
#include "Velomir/TTS/Ostrel/OstrelConstants.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// Texts are spelled out in full instead of being assembled from the engine name, so a change in
// the shared base's wording shows up here as well.
TEST(OstrelErrorTest, EveryCaseReadsAsItsDescription) {
    struct Case {
        OstrelError error;
        OstrelError::Case expectedCase;
        std::string description;
    };
    // The overflow row uses 2049, the first frame count past the largest bucket.
    const std::vector<Case> cases{
        {OstrelError::downloadFailed("offline"), OstrelError::Case::downloadFailed, "Ostrel model download failed: offline"},
        {OstrelError::modelFileNotFound("synthesizer_f384.mlmodelc"), OstrelError::Case::modelFileNotFound,
         "Ostrel model file not found: synthesizer_f384.mlmodelc"},
        {OstrelError::corruptedModel("encoder.mlmodelc", "no program"), OstrelError::Case::corruptedModel,
         "Ostrel model encoder.mlmodelc failed to load: no program"},
        {OstrelError::phonemizationFailed("no words"), OstrelError::Case::phonemizationFailed,
         "Ostrel phonemization failed: no words"},
        {OstrelError::inputProcessingFailed("no speakable phonemes in input"), OstrelError::Case::inputProcessingFailed,
         "Ostrel input processing failed: no speakable phonemes in input"},
        {OstrelError::durationOverflow(2049, 2048), OstrelError::Case::durationOverflow,
         "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk."},
        {OstrelError::predictionFailed("missing output 'logw'"), OstrelError::Case::predictionFailed,
         "Ostrel CoreML prediction failed: missing output 'logw'"},
        {OstrelError::notInitialized(), OstrelError::Case::notInitialized,
         "Ostrel backend is not initialized; call initialize() first."},
    };
    for (const auto& c : cases) {
        // The right side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(c.error.what(), c.description);
        EXPECT_EQ(c.error.errorCase(), c.expectedCase) << c.description;
    }
    // The counts must be readable as numbers as well, without parsing the message.
    const auto overflow = OstrelError::durationOverflow(2049, 2048);
    EXPECT_EQ(overflow.frames(), 2049);
    EXPECT_EQ(overflow.maxFrames(), 2048);
    // The underlying text is the bare cause, without the file name that the description adds.
    EXPECT_EQ(OstrelError::corruptedModel("encoder.mlmodelc", "no program").underlying(), "no program");
}

TEST(OstrelErrorTest, VariantsSelectTheirRepositoryAndLatentWidth) {
    // The order counts here: micro comes before nano, as in the raw value table.
    EXPECT_EQ(allCases<OstrelVariant>(), (std::array{OstrelVariant::micro, OstrelVariant::nano}));
    EXPECT_EQ(rawValue(OstrelVariant::micro), "micro");
    EXPECT_EQ(fromRawValue<OstrelVariant>("nano"), OstrelVariant::nano);
    // Raw names match exactly; a capital letter or a trailing blank is enough to give no variant.
    for (const auto* other : {"", "Micro", "pico", "micro "}) EXPECT_EQ(fromRawValue<OstrelVariant>(other), std::nullopt);
    // Both selectors test for micro and give nano's value otherwise, so each variant is checked by
    // itself.
    EXPECT_EQ(OstrelConstants::latentChannels(OstrelVariant::micro), 192);
    EXPECT_EQ(OstrelConstants::latentChannels(OstrelVariant::nano), 128);
    EXPECT_EQ(OstrelConstants::repository(OstrelVariant::micro), Repo::ostrelMicro);
    EXPECT_EQ(OstrelConstants::repository(OstrelVariant::nano), Repo::ostrelNano);
}

}  // namespace
}  // namespace velomir

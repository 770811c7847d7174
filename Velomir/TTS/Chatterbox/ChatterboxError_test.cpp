/*
 * Pins the exact wording of the error descriptions and the token budgets of the two Nano output
 * capacities. Neither test needs a model or a file.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

#include "Velomir/ModelHub/ChatterboxNanoOutputCapacity.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(ChatterboxError, DescriptionsReadAsTheEnginesMessages) {
    const struct {
        ChatterboxError error;
        const char* text;
    } rows[] = {
        {ChatterboxError::unsupportedLanguage("zh"),
         "Chatterbox language 'zh' is not supported by the Sarvel frontend yet (needs language-specific text "
         "preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, ms, nl, no, pl, pt, sv, sw, tr"},
        {ChatterboxError::generationTooLong(520, 466),
         "Generated 520 speech tokens but the usable budget is 466 \u2248 18.6 s of audio (the flow bucket minus the "
         "voice's prompt tokens); split the text or load ChatterboxNanoOutputCapacity.extended (Nano only)"},
        {ChatterboxError::textTooLong(230, 220),
         "Text tokenizes to 230 BPE tokens but the usable budget is 220 (the prefill window minus the voice's "
         "conditioning); split the text"},
        {ChatterboxError::malformedAsset("x"), "Chatterbox asset is malformed: x"},
        {ChatterboxError::processingFailed("models unavailable"), "Chatterbox synthesis failed: models unavailable"},
        {ChatterboxError::downloadFailed("d"), "Chatterbox download failed: d"},
        {ChatterboxError::modelNotFound("m"), "Chatterbox model not found: m"},
    };
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    for (const auto& row : rows) EXPECT_STREQ(row.error.what(), row.text);
}

TEST(ChatterboxError, NanoCapacitiesLeaveRoomForTheSilenceTokens) {
    using enum ChatterboxNanoOutputCapacity;
    // A prompt longer than the 500-token bucket yields 0, not a negative budget.
    EXPECT_EQ(maxSpeechTokens(standard, 600), 0);
    // 1000 bucket tokens less 600 prompt tokens and 3 silence tokens.
    EXPECT_EQ(maxSpeechTokens(extended, 600), 397);
    // The same sum for the small bucket: 500 - 34 - 3.
    EXPECT_EQ(maxSpeechTokens(standard, 34), 463);
    // Two mel frames for each of the 1000 tokens.
    EXPECT_EQ(melFrameCapacity(extended), 2000);
    // The capitalised spelling is no raw value, and the lookup answers with nullopt instead of
    // falling back to a capacity.
    EXPECT_EQ(fromRawValue<ChatterboxNanoOutputCapacity>("Extended"), std::nullopt);
}

}  // namespace
}  // namespace velomir

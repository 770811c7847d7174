/*
 * Compares the complete `what()` text of six errors with the expected sentences, then checks that
 * the wrapped cause can be read on its own.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(LuxTtsErrorTest, DescriptionsJoinTheirPiecesAsCallersShowThem) {
    const struct {
        // Held by value as the concrete type, so each row owns the text its `what()` points to.
        LuxTtsError error;
        const char* description;
    } cases[] = {
        {LuxTtsError::degenerateDuration(300, 400),
         "LuxTTS duration estimate is degenerate: features length 300 < token count 400 yields < 1 frame per token, "
         "which would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
        {LuxTtsError::notInitialized(), "LuxTTS is not initialized. Call initialize() first."},
        {LuxTtsError::corruptedModel("FmDecoder", ""), "LuxTTS model FmDecoder failed to load: "},
        {LuxTtsError::inferenceFailed("vocoder", "no output"), "LuxTTS inference failed at vocoder: no output"},
        {LuxTtsError::tokenizerFailed("x"), "LuxTTS tokenizer failure: x"},
        {LuxTtsError::inputTooLong("300 tokens"), "LuxTTS input exceeds the fixed CoreML shape bucket: 300 tokens"},
    };
    // `what()` returns a C string, so EXPECT_STREQ compares the characters; EXPECT_EQ would
    // compare pointers.
    for (const auto& row : cases) EXPECT_STREQ(row.error.what(), row.description);
    EXPECT_EQ(LuxTtsError::corruptedModel("FmDecoder", "bad").underlying(), "bad");
}

}  // namespace
}  // namespace velomir

/*
 * Pins the exact what() text that the error factories build, one table row per call, because
 * callers show these sentences as they stand. A second check reads back the figures that an
 * acoustic overrun carries beside its text.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// A change to a factory's wording, quoting or final full stop fails here, so the matching row has
// to change with it.
TEST(KokoroAneErrorTest, DescriptionsReadAsCallersShowThem) {
    // Rows hold the error by value, and its only ordinary constructor is private, so a row can be
    // filled only through a factory. The two voiceNotFound rows cover a filled and an empty voice
    // list; with the empty one the text still ends in "Available: " with its trailing blank.
    const struct {
        KokoroAneError error;
        const char* description;
    } cases[] = {
        {KokoroAneError::modelNotLoaded("KokoroTail_v2.mlmodelc"),
         "KokoroAne model 'KokoroTail_v2.mlmodelc' not loaded. Call initialize() first."},
        {KokoroAneError::downloadFailed("Invalid voice name: !!!"), "KokoroAne download failed: Invalid voice name: !!!"},
        {KokoroAneError::vocabMissing("/m/vocab.json"), "KokoroAne vocab.json not found at /m/vocab.json."},
        {KokoroAneError::vocabParseFailed("/m/vocab.json", "expected top-level JSON object"),
         "KokoroAne vocab.json at /m/vocab.json is malformed: expected top-level JSON object"},
        {KokoroAneError::voicePackMissing("/m/af.bin"), "KokoroAne voice pack not found at /m/af.bin."},
        {KokoroAneError::voiceNotFound("xx", KokoroAneVariant::french, {"ff_siwis"}),
         "KokoroAne voice 'xx' is not available for the french variant. Available: ff_siwis"},
        {KokoroAneError::voiceNotFound("xx", KokoroAneVariant::english, {}),
         "KokoroAne voice 'xx' is not available for the english variant. Available: "},
        {KokoroAneError::phonemeSequenceTooLong(600), "KokoroAne phoneme sequence has 600 characters (max 510)."},
        {KokoroAneError::acousticFramesExceedCap(2007, 2000),
         "KokoroAne PostAlbert produced T_a=2007 frames > MAX_FRAMES=2000. Chunk the input."},
        {KokoroAneError::predictionFailed("noise", "input x missing"), "KokoroAne stage 'noise' failed: input x missing"},
        {KokoroAneError::unexpectedOutputShape("tail", "MLMultiArray for 'audio'", "nil"),
         "KokoroAne stage 'tail' returned unexpected shape (expected MLMultiArray for 'audio', got nil)."},
        {KokoroAneError::nonFiniteModelOutput("postAlbert", "duration"),
         "KokoroAne stage 'postAlbert' returned non-finite values in 'duration'. The CoreML runtime mis-executed the "
         "model on this OS (seen on iOS 27 betas, see Velomir issue #738)."},
        {KokoroAneError::audioConversionFailed("no samples"), "KokoroAne audio conversion failed: no samples"},
    };
    // EXPECT_STREQ compares the characters; a plain equality on two const char* values would
    // compare addresses.
    for (const auto& row : cases) EXPECT_STREQ(row.error.what(), row.description);
    // The first argument, 2007, must come back from count() and the second, 2000, from cap();
    // swapped figures would fail here.
    const auto tooMany = KokoroAneError::acousticFramesExceedCap(2007, 2000);
    EXPECT_EQ(tooMany.count(), 2007);
    EXPECT_EQ(tooMany.cap(), 2000);
}

}  // namespace
}  // namespace velomir

/*
 * Gives the synthesizer four calls it has to refuse and compares the error case and exact text of
 * each. One manager serves them all, while a new synthesizer is made per case because the config
 * is fixed at construction.
 */
#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

SynthesisOptions spoken(std::optional<std::string> voice, std::optional<std::string> language) {
    SynthesisOptions options;
    options.voice = std::move(voice);
    options.language = std::move(language);
    return options;
}

// Refused before any model or voice is touched: nothing is loaded or downloaded here.
TEST(Supertonic3SpeechSynthesizer, RefusesACallWithoutALanguageOrAKnownVoice) {
    Supertonic3Manager manager(std::nullopt, coreml::MLComputeUnits::all, Supertonic3VectorEstimator::defaultOption());
    struct Case {
        const char* what;
        Supertonic3SpeechConfig config;
        SynthesisOptions options;
        const char* message;
    };
    // Each row has a single cause: the first names a valid voice, and the last pairs a valid voice
    // with a file that need not exist, since the conflict is found before loading.
    const std::vector<Case> cases = {
        {"no language", {}, spoken("F1", std::nullopt), "language must be one of the engine's codes, got none"},
        {"no voice", {}, spoken(std::nullopt, "en"), "voice must be F1 ... F5 or M1 ... M5 (or a styleFile given), got none"},
        {"an unknown voice", {}, spoken("F9", "en"), "voice must be F1 ... F5 or M1 ... M5 (or a styleFile given), got F9"},
        {"a voice beside the style file", {"mine.json"}, spoken("M2", "en"), "voice must be none beside the styleFile mine.json, got M2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Supertonic3SpeechSynthesizer synthesizer(manager, c.config);
        try {
            synthesizer.synthesize("Hello.", c.options);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "spoken";
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::invalidSetting);
            EXPECT_EQ(error.what(), "Supertonic3 setting invalid: " + std::string(c.message));
        }
    }
}

}  // namespace
}  // namespace velomir

#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechSynthesizer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir {
namespace {

TEST(StyleTTS2SpeechSynthesizer, NeedsAReferenceRecordingAsItsVoice) {
    StyleTTS2Manager manager;
    StyleTTS2SpeechSynthesizer synthesizer(manager);
    SynthesisOptions options;
    options.seed = 3;
    // Refused before any model is touched: nothing is loaded here.
    EXPECT_THROW(synthesizer.synthesize("Hello.", options), std::invalid_argument);
}

}  // namespace
}  // namespace velomir

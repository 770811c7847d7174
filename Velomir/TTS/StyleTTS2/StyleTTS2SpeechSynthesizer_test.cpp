#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechSynthesizer.hpp"

#include <gtest/gtest.h>

#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"

namespace velomir {
namespace {

TEST(StyleTTS2SpeechSynthesizer, NeedsAReferenceRecordingAsItsVoice) {
    StyleTTS2Manager manager;
    // Refused when the adapter is made, before any model is touched: nothing is loaded here.
    try {
        StyleTTS2SpeechSynthesizer synthesizer(manager, {});
        FAIL() << "made without a reference recording";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::unsupportedReferenceAudio);
    }
}

}  // namespace
}  // namespace velomir

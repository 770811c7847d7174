#pragma once
// What a StyleTTS2 synthesizer behind the one face is made with: the reference recording whose
// style it speaks in, whether its text is IPA rather than English, and the weights of the
// predicted style against the recording's (alpha for the acoustic style, beta for the prosody).
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"

#include <filesystem>
#include <string>

namespace velomir {

struct StyleTTS2SpeechConfig {
    std::filesystem::path referenceRecording;
    bool textIsIpa = false;
    float alpha = StyleTTS2Constants::alpha;
    float beta = StyleTTS2Constants::beta;

    // StyleTTS2Error::unsupportedReferenceAudio for a missing recording, invalidSetting for a
    // weight outside 0 ... 1; each names the field and its value.
    void validate() const;
    // "referenceRecording=reference.wav, textIsIpa=false, alpha=0.3, beta=0.7".
    std::string describe() const;
};

}  // namespace velomir

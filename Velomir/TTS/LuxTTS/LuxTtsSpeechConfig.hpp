#pragma once
// What a LuxTTS synthesizer behind the one face is made with: the prompt recording whose voice it
// clones, the words spoken in it, and how often a span that pauses too often is drawn again.
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"

#include <filesystem>
#include <string>

namespace velomir {

struct LuxTtsSpeechConfig {
    std::filesystem::path promptRecording;
    std::string promptTranscript;
    int maxRedraws = LuxTtsConstants::defaultMaxRedraws;

    // LuxTtsError::invalidPromptAudio for a missing recording or transcript, invalidSetting for
    // maxRedraws below 0; each names the field and its value.
    void validate() const;
    // "promptRecording=voice.wav, promptTranscript=This is my voice., maxRedraws=3".
    std::string describe() const;
};

}  // namespace velomir

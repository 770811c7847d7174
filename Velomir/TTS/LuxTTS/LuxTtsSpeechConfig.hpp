#pragma once
// What a LuxTTS synthesizer behind the one face is made with: the prompt recording whose voice it
// clones, the words spoken in it, how often a span that pauses too often is drawn again, and the
// model variant its manager loads ("gpu" or "ane"; none: the hub's default).
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

struct LuxTtsSpeechConfig {
    std::filesystem::path promptRecording;
    std::string promptTranscript;
    int maxRedraws = LuxTtsConstants::defaultMaxRedraws;
    std::optional<std::string> variant = std::nullopt;

    // LuxTtsError::invalidPromptAudio for a missing recording or transcript, invalidSetting for
    // maxRedraws below 0 or a variant other than "gpu" and "ane"; each names the field and its
    // value.
    void validate() const;
    // "promptRecording=voice.wav, promptTranscript=This is my voice., maxRedraws=3, variant=none".
    std::string describe() const;
};

}  // namespace velomir

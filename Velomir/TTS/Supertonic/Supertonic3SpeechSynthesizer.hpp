#pragma once
// The Supertonic-3 engine behind the synthesizers' one face: the options' voice is a built-in
// voice ("F1" ... "F5", "M1" ... "M5", fetched on first use) or a voice-style file ending in
// ".json", the language one of its codes, both required (std::invalid_argument without them or
// for a name it does not know); the options' speed (1 when absent) reaches the engine, the
// denoising steps and the pause between chunks are fixed when the adapter is made. The samples
// are at the loaded configuration's rate.
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"

namespace velomir {

class Supertonic3SpeechSynthesizer final : public SpeechSynthesizer {
public:
    Supertonic3SpeechSynthesizer(Supertonic3Manager& manager, int steps, float pauseSeconds)
        : manager_(manager), steps_(steps), pauseSeconds_(pauseSeconds) {}

    // Whether `voice` names a built-in voice or a voice-style file.
    static bool isVoiceName(const std::string& voice);

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override;

private:
    Supertonic3Manager& manager_;
    int steps_;
    float pauseSeconds_;
};

}  // namespace velomir

#pragma once
// The Supertonic-3 engine behind the synthesizers' one face: it speaks with its config's
// voice-style file or, without one, with the built-in voice the options name ("F1" ... "F5",
// "M1" ... "M5", fetched on first use), in the options' language; the options' speed (1 when
// absent) reaches the engine. The config is validated when the adapter is made; a call without a
// language or a voice, with a name it does not know, or naming a voice beside the style file
// throws Supertonic3Error::invalidSetting. The samples are at the loaded configuration's rate.
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechConfig.hpp"

namespace velomir {

class Supertonic3SpeechSynthesizer final : public SpeechSynthesizer {
public:
    Supertonic3SpeechSynthesizer(Supertonic3Manager& manager, Supertonic3SpeechConfig config)
        : manager_(manager), config_((config.validate(), std::move(config))) {}

    // Whether `voice` names a built-in voice or a voice-style file.
    static bool isVoiceName(const std::string& voice);

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override;

private:
    Supertonic3VoiceStyle voiceStyle(const SynthesisOptions& options) const;

    Supertonic3Manager& manager_;
    Supertonic3SpeechConfig config_;
};

}  // namespace velomir

#pragma once
// The LuxTTS engine behind the synthesizers' one face: it clones the voice of its config's prompt
// recording (the config is validated when the adapter is made); the options' seed and speed (the
// default when absent) reach the engine unchanged, their voice name is ignored.
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsManager.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class LuxTtsSpeechSynthesizer final : public SpeechSynthesizer {
public:
    LuxTtsSpeechSynthesizer(LuxTtsManager& manager, LuxTtsSpeechConfig config)
        : manager_(manager), config_((config.validate(), std::move(config))) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto result = manager_.synthesize(text, config_.promptRecording, config_.promptTranscript, options.seed,
                                          config_.maxRedraws, options.speed.value_or(LuxTtsConstants::defaultSpeed));
        return {std::move(result.samples), double(result.sampleRate)};
    }

private:
    LuxTtsManager& manager_;
    LuxTtsSpeechConfig config_;
};

}  // namespace velomir

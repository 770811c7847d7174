#pragma once
// The StyleTTS2 engine behind the synthesizers' one face: it speaks in the style of its config's
// reference recording (the config is validated when the adapter is made), the options' seed
// drawing the style; the options' voice name and speed are ignored.
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Manager.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechConfig.hpp"

namespace velomir {

class StyleTTS2SpeechSynthesizer final : public SpeechSynthesizer {
public:
    StyleTTS2SpeechSynthesizer(StyleTTS2Manager& manager, StyleTTS2SpeechConfig config)
        : manager_(manager), config_((config.validate(), std::move(config))) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        const auto& reference = config_.referenceRecording;
        return {config_.textIsIpa ? manager_.synthesizeIPA(text, reference, options.seed, config_.alpha, config_.beta)
                                  : manager_.synthesize(text, reference, options.seed, config_.alpha, config_.beta),
                double(StyleTTS2Constants::sampleRate)};
    }

private:
    StyleTTS2Manager& manager_;
    StyleTTS2SpeechConfig config_;
};

}  // namespace velomir

#pragma once
// The Lorimel engine behind the synthesizers' one face: its single voice (the options' voice is
// ignored), the options' speed (the default when absent) and seed; the text read as English or,
// when made so, as the engine's phonemes.
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/Lorimel/LorimelManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class LorimelSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit LorimelSpeechSynthesizer(LorimelManager& manager, bool textIsPhonemes = false)
        : manager_(manager), textIsPhonemes_(textIsPhonemes) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        const float speed = options.speed.value_or(LorimelConstants::defaultSpeed);
        return {textIsPhonemes_ ? manager_.synthesizePhonemes(text, options.seed, speed)
                                : manager_.synthesize(text, options.seed, speed),
                double(LorimelManager::sampleRate())};
    }

private:
    LorimelManager& manager_;
    bool textIsPhonemes_;
};

}  // namespace velomir

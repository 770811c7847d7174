#pragma once
// The Lorimel engine behind the synthesizers' one face: its single voice (the options' voice is
// ignored), the options' speed (the default when absent) and seed; the text read as English or,
// when its config says so, as the engine's phonemes. The config is validated when the adapter is
// made; its variant and compute units are the manager's.
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/Lorimel/LorimelManager.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class LorimelSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit LorimelSpeechSynthesizer(LorimelManager& manager, LorimelSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        const float speed = options.speed.value_or(LorimelConstants::defaultSpeed);
        return {config_.textIsPhonemes ? manager_.synthesizePhonemes(text, options.seed, speed)
                                       : manager_.synthesize(text, options.seed, speed),
                double(LorimelManager::sampleRate())};
    }

private:
    LorimelManager& manager_;
    LorimelSpeechConfig config_;
};

}  // namespace velomir

#pragma once
// The Kokoro engine behind the synthesizers' one face: the options' voice is a voice name (absent:
// the engine's default voice), the speed the engine's (1 unless given); the text is read in the
// language of the manager's variant (the options' language and seed are ignored) or, when its
// config says so, taken as phonemes. The config is validated when the adapter is made; its
// variant, model set and folder are the manager's. Kokoro makes a text's speech whole, so its
// sessions speak piece by piece (the face's default).
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class KokoroSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit KokoroSpeechSynthesizer(KokoroAneManager& manager, KokoroSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), std::move(config))) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        const float speed = options.speed.value_or(KokoroAneConstants::defaultSpeed);
        auto result = config_.textIsPhonemes ? manager_.synthesizeDetailedPhonemes(text, options.voice, speed)
                                             : manager_.synthesizeDetailed(text, options.voice, speed);
        return {std::move(result.samples), double(result.sampleRate)};
    }

private:
    KokoroAneManager& manager_;
    KokoroSpeechConfig config_;
};

}  // namespace velomir

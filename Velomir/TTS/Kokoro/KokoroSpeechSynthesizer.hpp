#pragma once
// The Kokoro engine behind the synthesizers' one face: the options' voice is a voice name (absent:
// the engine's default voice), the speed the engine's (1 unless given); the text is read in the
// language of the manager's variant (the options' language and seed are ignored) or, when made
// so, taken as phonemes.
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class KokoroSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit KokoroSpeechSynthesizer(KokoroAneManager& manager, bool textIsPhonemes = false)
        : manager_(manager), textIsPhonemes_(textIsPhonemes) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        const float speed = options.speed.value_or(KokoroAneConstants::defaultSpeed);
        auto result = textIsPhonemes_ ? manager_.synthesizeDetailedPhonemes(text, options.voice, speed)
                                      : manager_.synthesizeDetailed(text, options.voice, speed);
        return {std::move(result.samples), double(result.sampleRate)};
    }

private:
    KokoroAneManager& manager_;
    bool textIsPhonemes_;
};

}  // namespace velomir

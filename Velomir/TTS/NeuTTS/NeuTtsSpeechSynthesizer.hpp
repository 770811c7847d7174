#pragma once
// The NeuTTS engine behind the synthesizers' one face: it speaks in its config's reference
// speaker with its emotion and sampling (the config is validated when the adapter is made); the
// options' seed reaches the engine, their voice name, language and speed are ignored.
#include "Velomir/TTS/NeuTTS/NeuTtsManager.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class NeuTtsSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit NeuTtsSpeechSynthesizer(NeuTtsManager& manager, NeuTtsSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), std::move(config))) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, config_.speaker, config_.emotion, config_.topK, options.seed,
                                         config_.temperature);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    NeuTtsManager& manager_;
    NeuTtsSpeechConfig config_;
};

}  // namespace velomir

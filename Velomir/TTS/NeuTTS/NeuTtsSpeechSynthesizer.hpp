#pragma once
// The NeuTTS engine behind the synthesizers' one face: the options' voice names its reference
// speaker (the default one when absent), the emotion and the sampling are fixed when it is made.
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class NeuTtsSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit NeuTtsSpeechSynthesizer(NeuTtsManager& manager,
                                     std::string emotion = std::string(NeuTtsConstants::defaultEmotion),
                                     int topK = NeuTtsConstants::defaultTopK,
                                     float temperature = NeuTtsConstants::defaultTemperature)
        : manager_(manager), emotion_(std::move(emotion)), topK_(topK), temperature_(temperature) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, options.voice.value_or(std::string(NeuTtsConstants::defaultSpeaker)),
                                         emotion_, topK_, options.seed, temperature_);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    NeuTtsManager& manager_;
    std::string emotion_;
    int topK_;
    float temperature_;
};

}  // namespace velomir

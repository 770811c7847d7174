#pragma once
// The Chatterbox engines behind the synthesizers' one face. Both speak in their own voice (the
// options' voice and speed are ignored) and draw with the options' seed; the multilingual one
// speaks the options' language (its default when absent). The sampling values are fixed when an
// adapter is made.
#include "Velomir/TTS/Chatterbox/ChatterboxManager.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class ChatterboxSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit ChatterboxSpeechSynthesizer(ChatterboxManager& manager,
                                         float cfgWeight = ChatterboxConstants::defaultCfgWeight,
                                         float temperature = ChatterboxConstants::defaultTemperature,
                                         float topP = ChatterboxConstants::defaultTopP)
        : manager_(manager), cfgWeight_(cfgWeight), temperature_(temperature), topP_(topP) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, options.language.value_or(std::string(ChatterboxConstants::defaultLanguage)),
                                         options.seed, cfgWeight_, temperature_,
                                         ChatterboxConstants::defaultRepetitionPenalty, ChatterboxConstants::defaultMinP,
                                         topP_);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    ChatterboxManager& manager_;
    float cfgWeight_;
    float temperature_;
    float topP_;
};

class ChatterboxNanoSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit ChatterboxNanoSpeechSynthesizer(ChatterboxNanoManager& manager) : manager_(manager) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, ChatterboxNanoConstants::defaultTopK, options.seed,
                                         ChatterboxNanoConstants::defaultTemperature, ChatterboxNanoConstants::defaultTopP,
                                         ChatterboxNanoConstants::defaultRepetitionPenalty);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    ChatterboxNanoManager& manager_;
};

}  // namespace velomir

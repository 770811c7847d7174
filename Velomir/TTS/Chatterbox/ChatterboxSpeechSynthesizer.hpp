#pragma once
// The Chatterbox engines behind the synthesizers' one face. Both speak in their own voice (the
// options' voice and speed are ignored) and draw with the options' seed; the multilingual one
// speaks the options' language (its default when absent). The sampling settings are the
// config's, validated when an adapter is made.
#include "Velomir/TTS/Chatterbox/ChatterboxManager.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoManager.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class ChatterboxSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit ChatterboxSpeechSynthesizer(ChatterboxManager& manager, ChatterboxSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, options.language.value_or(std::string(ChatterboxConstants::defaultLanguage)),
                                         options.seed, config_.cfgWeight, config_.temperature,
                                         ChatterboxConstants::defaultRepetitionPenalty, ChatterboxConstants::defaultMinP,
                                         config_.topP);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    ChatterboxManager& manager_;
    ChatterboxSpeechConfig config_;
};

class ChatterboxNanoSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit ChatterboxNanoSpeechSynthesizer(ChatterboxNanoManager& manager, ChatterboxNanoSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto audio = manager_.synthesize(text, config_.topK, options.seed, config_.temperature, config_.topP,
                                         config_.repetitionPenalty);
        return {std::move(audio.samples), double(audio.sampleRate)};
    }

private:
    ChatterboxNanoManager& manager_;
    ChatterboxNanoSpeechConfig config_;
};

}  // namespace velomir

#pragma once
// The LuxTTS engine behind the synthesizers' one face: the options' voice is the prompt
// recording it clones (required: std::invalid_argument without one), whose transcript and redraw
// limit are fixed when the adapter is made; the options' seed and speed (the default when absent)
// reach the engine unchanged.
#include "Velomir/TTS/Compact/LuxTtsConstants.hpp"
#include "Velomir/TTS/Compact/LuxTtsManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

#include <stdexcept>

namespace velomir {

class LuxTtsSpeechSynthesizer final : public SpeechSynthesizer {
public:
    LuxTtsSpeechSynthesizer(LuxTtsManager& manager, std::string promptTranscript,
                            int maxRedraws = LuxTtsConstants::defaultMaxRedraws)
        : manager_(manager), promptTranscript_(std::move(promptTranscript)), maxRedraws_(maxRedraws) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        if (!options.voice)
            throw std::invalid_argument("LuxTTS clones the voice of a prompt recording: the voice names its file");
        auto result = manager_.synthesize(text, std::filesystem::path(*options.voice), promptTranscript_, options.seed,
                                          maxRedraws_, options.speed.value_or(LuxTtsConstants::defaultSpeed));
        return {std::move(result.samples), double(result.sampleRate)};
    }

private:
    LuxTtsManager& manager_;
    std::string promptTranscript_;
    int maxRedraws_;
};

}  // namespace velomir

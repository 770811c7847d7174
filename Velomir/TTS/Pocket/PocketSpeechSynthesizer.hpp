#pragma once
// The natural voice (Pocket) behind the synthesizers' one face: the options' voice is a voice
// name (absent: the manager's default voice); the language is the manager's pack's, and the
// engine draws afresh on every call (the options' language, speed and seed are ignored). The
// post-processing, chunk size and temperature are the config's, validated when the adapter is
// made. Its sessions stream the engine's own 80 ms frames as it makes them.
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class PocketSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit PocketSpeechSynthesizer(PocketTtsManager& manager, PocketSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto result = manager_.synthesizeDetailed(text, options.voice, config_.postProcess, config_.maxTokensPerChunk,
                                                  config_.temperature);
        return {std::move(result.samples), double(PocketTtsConstants::sampleRate)};
    }

    std::unique_ptr<SynthesisSession> startSession(const SynthesisOptions& options) override;

private:
    PocketTtsManager& manager_;
    PocketSpeechConfig config_;
};

}  // namespace velomir

#pragma once
// The natural voice (Pocket) behind the synthesizers' one face: the options' voice is a voice
// name (absent: the manager's default voice); the language is the manager's pack's, and the
// engine draws afresh on every call (the options' language, speed and seed are ignored). The
// post-processing, chunk size and temperature are fixed when the adapter is made.
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class PocketSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit PocketSpeechSynthesizer(PocketTtsManager& manager, bool postProcess = true,
                                     std::int64_t maxTokensPerChunk = PocketTtsConstants::chunkTargetTokens,
                                     float temperature = PocketTtsConstants::defaultTemperature)
        : manager_(manager), postProcess_(postProcess), maxTokensPerChunk_(maxTokensPerChunk), temperature_(temperature) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        auto result = manager_.synthesizeDetailed(text, options.voice, postProcess_, maxTokensPerChunk_, temperature_);
        return {std::move(result.samples), double(PocketTtsConstants::sampleRate)};
    }

private:
    PocketTtsManager& manager_;
    bool postProcess_;
    std::int64_t maxTokensPerChunk_;
    float temperature_;
};

}  // namespace velomir

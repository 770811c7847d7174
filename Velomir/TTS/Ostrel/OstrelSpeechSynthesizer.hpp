#pragma once
// The Ostrel engine behind the synthesizers' one face: its single voice (the options' voice and
// speed are ignored), the text read as English or, when its config says so, as IPA; the options'
// seed seeds chunk i with seed + i. The config is validated when the adapter is made; its variant
// is the manager's.
#include "Velomir/TTS/Ostrel/OstrelManager.hpp"
#include "Velomir/TTS/Ostrel/OstrelSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class OstrelSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit OstrelSpeechSynthesizer(OstrelManager& manager, OstrelSpeechConfig config = {})
        : manager_(manager), config_((config.validate(), config)) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        return {config_.textIsIpa ? manager_.synthesizeIPA(text, options.seed) : manager_.synthesize(text, options.seed),
                double(OstrelManager::sampleRate)};
    }

private:
    OstrelManager& manager_;
    OstrelSpeechConfig config_;
};

}  // namespace velomir

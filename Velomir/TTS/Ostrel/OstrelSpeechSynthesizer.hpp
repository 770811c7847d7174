#pragma once
// The Ostrel engine behind the synthesizers' one face: its single voice (the options' voice and
// speed are ignored), the text read as English or, when made so, as IPA; the options' seed
// seeds chunk i with seed + i.
#include "Velomir/TTS/Ostrel/OstrelManager.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

namespace velomir {

class OstrelSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit OstrelSpeechSynthesizer(OstrelManager& manager, bool textIsIpa = false)
        : manager_(manager), textIsIpa_(textIsIpa) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        return {textIsIpa_ ? manager_.synthesizeIPA(text, options.seed) : manager_.synthesize(text, options.seed),
                double(OstrelManager::sampleRate)};
    }

private:
    OstrelManager& manager_;
    bool textIsIpa_;
};

}  // namespace velomir

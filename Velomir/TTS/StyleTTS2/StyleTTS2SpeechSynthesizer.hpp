#pragma once
// The StyleTTS2 engine behind the synthesizers' one face: the options' voice is the reference
// recording whose style it speaks in (required: std::invalid_argument without one), the seed
// draws the style; the text read as English or, when made so, as IPA, with the style mix fixed
// when the adapter is made. The options' speed is ignored.
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Manager.hpp"

#include <stdexcept>

namespace velomir {

class StyleTTS2SpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit StyleTTS2SpeechSynthesizer(StyleTTS2Manager& manager, bool textIsIpa = false,
                                        float alpha = StyleTTS2Constants::alpha, float beta = StyleTTS2Constants::beta)
        : manager_(manager), textIsIpa_(textIsIpa), alpha_(alpha), beta_(beta) {}

    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) override {
        if (!options.voice)
            throw std::invalid_argument("StyleTTS2 speaks in the style of a reference recording: the voice names its file");
        const std::filesystem::path reference(*options.voice);
        return {textIsIpa_ ? manager_.synthesizeIPA(text, reference, options.seed, alpha_, beta_)
                           : manager_.synthesize(text, reference, options.seed, alpha_, beta_),
                double(StyleTTS2Constants::sampleRate)};
    }

private:
    StyleTTS2Manager& manager_;
    bool textIsIpa_;
    float alpha_;
    float beta_;
};

}  // namespace velomir

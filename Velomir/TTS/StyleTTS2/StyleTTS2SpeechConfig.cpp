#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"

#include <utility>

namespace velomir {

void StyleTTS2SpeechConfig::validate() const {
    if (referenceRecording.empty())
        throw StyleTTS2Error::unsupportedReferenceAudio(fieldOutOfRange("referenceRecording", "a recording's file", "none"));
    for (const auto& [field, weight] : {std::pair{"alpha", alpha}, {"beta", beta}})
        if (const auto problem = outsideRange(field, weight, 0, 1)) throw StyleTTS2Error::invalidSetting(*problem);
}

std::string StyleTTS2SpeechConfig::describe() const {
    return ConfigFields()
        .add("referenceRecording", referenceRecording.string())
        .add("textIsIpa", textIsIpa)
        .add("alpha", alpha)
        .add("beta", beta)
        .text();
}

}  // namespace velomir

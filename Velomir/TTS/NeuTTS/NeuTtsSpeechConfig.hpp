#pragma once
// What a NeuTTS-2E synthesizer behind the one face is made with: the reference speaker whose
// voice it speaks in, the emotion word, and the sampling's top-k and temperature.
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"

#include <string>

namespace velomir {

struct NeuTtsSpeechConfig {
    std::string speaker{NeuTtsConstants::defaultSpeaker};
    std::string emotion{NeuTtsConstants::defaultEmotion};
    int topK = NeuTtsConstants::defaultTopK;
    float temperature = NeuTtsConstants::defaultTemperature;

    // A speaker or an emotion the engine does not have: the prompt's unknownSpeaker or
    // unknownEmotion, as a synthesis would raise it; a topK outside 1 ... the codebook's size or
    // a temperature outside 0 ... 10: NeuTtsError::invalidSetting, naming the field and value.
    void validate() const;
    // "speaker=vexa, emotion=neutral, topK=50, temperature=1.0".
    std::string describe() const;
};

}  // namespace velomir

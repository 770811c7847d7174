#pragma once
// What the Chatterbox synthesizers behind the one face are made with: their sampling settings,
// and for the Nano one the output capacity its manager loads.
// Both speak in their own voice, so neither config names one.
#include "Velomir/ModelHub/ChatterboxNanoOutputCapacity.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"

#include <string>

namespace velomir {

struct ChatterboxSpeechConfig {
    float cfgWeight = ChatterboxConstants::defaultCfgWeight;
    float temperature = ChatterboxConstants::defaultTemperature;
    float topP = ChatterboxConstants::defaultTopP;

    // ChatterboxError::invalidSetting for cfgWeight or temperature outside 0 ... 10 or topP
    // outside 0 ... 1, naming the field and its value.
    void validate() const;
    // "cfgWeight=0.5, temperature=0.8, topP=1.0".
    std::string describe() const;
};

struct ChatterboxNanoSpeechConfig {
    int topK = ChatterboxNanoConstants::defaultTopK;  // 0 keeps every token
    float temperature = ChatterboxNanoConstants::defaultTemperature;
    float topP = ChatterboxNanoConstants::defaultTopP;
    float repetitionPenalty = ChatterboxNanoConstants::defaultRepetitionPenalty;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;

    // ChatterboxError::invalidSetting for topK below 0, temperature outside 0 ... 10, topP
    // outside 0 ... 1, repetitionPenalty not above 0 and at most 10 or a capacity that is none of
    // the engine's, naming the field and its value.
    void validate() const;
    // "topK=1000, temperature=0.8, topP=0.95, repetitionPenalty=1.2, capacity=standard".
    std::string describe() const;
};

}  // namespace velomir

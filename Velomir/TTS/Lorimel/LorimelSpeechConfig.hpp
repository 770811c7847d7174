#pragma once
// What a Lorimel synthesizer is made with: the model variant and the compute units its manager
// loads them on, and whether its text is the engine's phonemes rather than English.
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <string>

namespace velomir {

struct LorimelSpeechConfig {
    LorimelVariant variant = LorimelVariant::int8;
    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    bool textIsPhonemes = false;

    // LorimelError::invalidSetting for a variant that is none of the engine's,
    // unsupportedComputeUnits for units that use the GPU, as the model store refuses them.
    void validate() const;
    // "variant=int8, computeUnits=cpuAndNeuralEngine, textIsPhonemes=false".
    std::string describe() const;
};

}  // namespace velomir

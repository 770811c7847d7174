#pragma once
// What a Paraformer recognizer is made with: the encoder and decoder build to load.
#include "Velomir/ModelHub/ParaformerPrecision.hpp"

#include <string>

namespace velomir {

struct ParaformerRecognizerConfig {
    ParaformerPrecision precision = ParaformerPrecision::fp16;

    // ASRError::processingFailed for a precision that is none of the builds.
    void validate() const;
    // "precision=fp16".
    std::string describe() const;
};

}  // namespace velomir

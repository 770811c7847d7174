#pragma once
// What a Canary recognizer is made with: the encoder and decoder build to load and the control
// tokens written before the generated text in every window.
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/ModelHub/CanaryPrecision.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velomir {

struct CanaryRecognizerConfig {
    CanaryPrecision precision = CanaryPrecision::int4;
    std::vector<std::int32_t> prompt{CanaryConfig::defaultPrompt.begin(), CanaryConfig::defaultPrompt.end()};

    // ASRError::processingFailed for a precision that is none of the builds, an empty prompt (the
    // first step reads the position before the first generated token) or a prompt token outside
    // the vocabulary.
    void validate() const;
    // "precision=int4, prompt=16053 7 4 16 64 64 5 9 11 13".
    std::string describe() const;
};

}  // namespace velomir

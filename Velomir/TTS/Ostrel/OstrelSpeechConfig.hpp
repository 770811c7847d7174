#pragma once
// What an Ostrel synthesizer is made with: the model variant its manager loads and whether its
// text is IPA rather than English.
#include "Velomir/TTS/Ostrel/OstrelConstants.hpp"

#include <string>

namespace velomir {

struct OstrelSpeechConfig {
    OstrelVariant variant = OstrelVariant::micro;
    bool textIsIpa = false;

    // OstrelError::invalidSetting for a variant that is none of the engine's.
    void validate() const;
    // "variant=micro, textIsIpa=false".
    std::string describe() const;
};

}  // namespace velomir

#pragma once
// What the natural voice (Pocket) behind the one face is made with: whether its speech is
// post-processed, how many tokens a chunk of text holds at most, its sampling temperature, the
// language pack it loads and where that pack's models run. Its voice is a name, the call's.
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <cstdint>
#include <string>

namespace velomir {

struct PocketSpeechConfig {
    bool postProcess = true;
    std::int64_t maxTokensPerChunk = PocketTtsConstants::chunkTargetTokens;
    float temperature = PocketTtsConstants::defaultTemperature;
    PocketTtsLanguage language = PocketTtsLanguage::english;
    PocketTtsComputeUnits computeUnits = {};

    // PocketTTSError::processingFailed for maxTokensPerChunk below 1 or a temperature outside
    // 0 ... 10, naming the field and its value.
    void validate() const;
    // "postProcess=true, maxTokensPerChunk=50, temperature=0.7, language=english,
    // computeUnits=default" (set units as "cpuAndGPU,cpuAndGPU,cpuAndGPU,cpuOnly": the
    // conditioner's, the flow LM's, the flow decoder's and the Mimi decoder's, "default" for
    // one left unset).
    std::string describe() const;
};

}  // namespace velomir

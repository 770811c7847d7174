#pragma once
// What the natural voice (Pocket) behind the one face is made with: whether its speech is
// post-processed, how many tokens a chunk of text holds at most, and its sampling temperature.
// Its voice is a name, the call's.
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"

#include <cstdint>
#include <string>

namespace velomir {

struct PocketSpeechConfig {
    bool postProcess = true;
    std::int64_t maxTokensPerChunk = PocketTtsConstants::chunkTargetTokens;
    float temperature = PocketTtsConstants::defaultTemperature;

    // PocketTTSError::processingFailed for maxTokensPerChunk below 1 or a temperature outside
    // 0 ... 10, naming the field and its value.
    void validate() const;
    // "postProcess=true, maxTokensPerChunk=50, temperature=0.7".
    std::string describe() const;
};

}  // namespace velomir

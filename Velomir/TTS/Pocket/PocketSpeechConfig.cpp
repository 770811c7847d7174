#include "Velomir/TTS/Pocket/PocketSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

namespace velomir {

void PocketSpeechConfig::validate() const {
    if (const auto problem = belowLowest("maxTokensPerChunk", maxTokensPerChunk, 1))
        throw PocketTTSError::processingFailed(*problem);
    if (const auto problem = outsideRange("temperature", temperature, 0, 10)) throw PocketTTSError::processingFailed(*problem);
}

std::string PocketSpeechConfig::describe() const {
    return ConfigFields()
        .add("postProcess", postProcess)
        .add("maxTokensPerChunk", maxTokensPerChunk)
        .add("temperature", temperature)
        .text();
}

}  // namespace velomir

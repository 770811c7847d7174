/*
 * Rejects a negative debounce and renders the settings as text; a debounce of 0 is valid and
 * confirms the end in the chunk that brought the end token.
 */
#include "Velomir/ASR/Streaming/StreamingEouConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {

void StreamingEouConfig::validate() const {
    if (const auto problem = belowLowest("eouDebounceMs", eouDebounceMs, 0)) throw ASRError::processingFailed(*problem);
}

std::string StreamingEouConfig::describe() const {
    return ConfigFields().add("eouDebounceMs", eouDebounceMs).add("debugFeatures", debugFeatures).text();
}

}  // namespace velomir

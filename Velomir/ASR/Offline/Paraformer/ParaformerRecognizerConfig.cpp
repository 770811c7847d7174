/*
 * Checks the precision against its known cases, throwing when it is none of them, and renders it
 * as text through the shared config-field helpers.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerRecognizerConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {

void ParaformerRecognizerConfig::validate() const {
    if (const auto problem = unknownCase("precision", precision)) throw ASRError::processingFailed(*problem);
}

std::string ParaformerRecognizerConfig::describe() const { return ConfigFields().add("precision", precision).text(); }

}  // namespace velomir

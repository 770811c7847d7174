/*
 * Checks and describes a synthesizer's settings without touching the disk or the network.
 */
#include "Velomir/TTS/Lorimel/LorimelSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/Lorimel/LorimelModelStore.hpp"

namespace velomir {

void LorimelSpeechConfig::validate() const {
    // An enum can hold a value outside its named cases through a cast. The variant is checked
    // first, so when both settings are wrong its error is the one reported.
    if (const auto problem = unknownCase("variant", variant)) throw LorimelError::invalidSetting(*problem);
    if (!LorimelModelStore::runsOffTheGPU(computeUnits))
        throw LorimelError::unsupportedComputeUnits(coreml::computeUnitsName(computeUnits));
}

std::string LorimelSpeechConfig::describe() const {
    return ConfigFields()
        .add("variant", variant)
        .add("computeUnits", coreml::computeUnitsName(computeUnits))
        .add("textIsPhonemes", textIsPhonemes)
        .text();
}

}  // namespace velomir

/*
 * Rejects an unknown variant with the text unknownCase returns and writes the settings as one
 * line; textIsIpa needs no check, as both values are valid.
 */
#include "Velomir/TTS/Ostrel/OstrelSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"

namespace velomir {

void OstrelSpeechConfig::validate() const {
    if (const auto problem = unknownCase("variant", variant)) throw OstrelError::invalidSetting(*problem);
}

std::string OstrelSpeechConfig::describe() const {
    return ConfigFields().add("variant", variant).add("textIsIpa", textIsIpa).text();
}

}  // namespace velomir

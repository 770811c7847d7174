/*
 * Checks a Pocket speech configuration and renders it as one line of text. Each failed check
 * becomes a PocketTTSError carrying the helper's problem text, the token limit being tested before
 * the temperature, and the description lists the fields in declaration order.
 */
#include "Velomir/TTS/Pocket/PocketSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

namespace velomir {

namespace {

std::string unitsText(const PocketTtsComputeUnits& units) {
    // All fields unset shorten to one word; otherwise four entries are written, so a flow LM alone
    // on cpuOnly gives "default,cpuOnly,default,default".
    if (units == PocketTtsComputeUnits{}) return "default";
    std::string text;
    for (const auto& model : {units.conditioner, units.flowLM, units.flowDecoder, units.mimiDecoder}) {
        if (!text.empty()) text += ',';
        text += model ? computeUnitsDescription(*model) : std::string("default");
    }
    return text;
}

}  // namespace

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
        .add("language", language)
        .add("computeUnits", unitsText(computeUnits))
        .text();
}

}  // namespace velomir

/*
 * Checks the sampling settings of the two speech configs and writes them out as one line of text.
 * Fields are tested one after another and the first bad one throws, so an error names a single
 * field even when several are wrong.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

namespace velomir {

namespace {

// Turns the range check's optional text into an exception; no text means that the value is
// accepted.
void requireWithin(const char* field, float value, std::int64_t lowest, std::int64_t highest) {
    if (const auto problem = velomir::outsideRange(field, value, lowest, highest))
        throw ChatterboxError::invalidSetting(*problem);
}

}  // namespace

void ChatterboxSpeechConfig::validate() const {
    requireWithin("cfgWeight", cfgWeight, 0, 10);
    requireWithin("temperature", temperature, 0, 10);
    requireWithin("topP", topP, 0, 1);
}

std::string ChatterboxSpeechConfig::describe() const {
    return ConfigFields().add("cfgWeight", cfgWeight).add("temperature", temperature).add("topP", topP).text();
}

void ChatterboxNanoSpeechConfig::validate() const {
    if (const auto problem = belowLowest("topK", topK, 0)) throw ChatterboxError::invalidSetting(*problem);
    requireWithin("temperature", temperature, 0, 10);
    requireWithin("topP", topP, 0, 1);
    // Written out because the lower bound is excluded: 0 is refused here, while the range helper
    // is used for closed ranges. The negated form is what catches NaN.
    if (!(repetitionPenalty > 0 && repetitionPenalty <= 10))  // NaN fails both
        throw ChatterboxError::invalidSetting(
            fieldOutOfRange("repetitionPenalty", "above 0 and at most 10", double(repetitionPenalty)));
    if (const auto problem = unknownCase("capacity", capacity)) throw ChatterboxError::invalidSetting(*problem);
}

std::string ChatterboxNanoSpeechConfig::describe() const {
    return ConfigFields()
        .add("topK", topK)
        .add("temperature", temperature)
        .add("topP", topP)
        .add("repetitionPenalty", repetitionPenalty)
        .add("capacity", capacity)
        .text();
}

}  // namespace velomir

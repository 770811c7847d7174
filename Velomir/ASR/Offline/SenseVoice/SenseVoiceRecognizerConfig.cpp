/*
 * Checks a recognizer's settings and writes them as one line of text. Validation throws at the
 * first bad field, in the order precision, language, textNorm.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceRecognizerConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {

void SenseVoiceRecognizerConfig::validate() const {
    if (const auto problem = unknownCase("precision", precision)) throw ASRError::processingFailed(*problem);
    // Both ids share the bounds 0 to 15 (queryIds - 1), so -1 and 16 are refused.
    for (const auto& [field, id] : {std::pair{"language", language}, std::pair{"textNorm", textNorm}})
        if (const auto problem = outsideRange(field, double(id), 0, queryIds - 1)) throw ASRError::processingFailed(*problem);
}

std::string SenseVoiceRecognizerConfig::describe() const {
    return ConfigFields().add("precision", precision).add("language", language).add("textNorm", textNorm).text();
}

}  // namespace velomir

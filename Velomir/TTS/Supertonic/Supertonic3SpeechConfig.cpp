/*
 * Checks a speech configuration field by field and renders it as one line of text. validate throws
 * at the first bad field, in the order style file, steps, pause, so several bad fields yield one
 * message.
 */
#include "Velomir/TTS/Supertonic/Supertonic3SpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

namespace velomir {

void Supertonic3SpeechConfig::validate() const {
    if (styleFile && styleFile->empty())
        throw Supertonic3Error::invalidSetting(fieldOutOfRange("styleFile", "a voice-style file", "''"));
    // Zero is accepted: the denoising loop then makes no pass.
    if (const auto problem = belowLowest("steps", steps, 0)) throw Supertonic3Error::invalidSetting(*problem);
    if (const auto problem = outsideRange("pauseSeconds", pauseSeconds, 0, 60))
        throw Supertonic3Error::invalidSetting(*problem);
}

std::string Supertonic3SpeechConfig::describe() const {
    return ConfigFields()
        .add("styleFile", styleFile ? std::optional(styleFile->string()) : std::nullopt)
        .add("steps", steps)
        .add("pauseSeconds", pauseSeconds)
        .add("estimator", estimator.variantName().value_or("fp16"))
        .add("seed", seed)
        .text();
}

}  // namespace velomir

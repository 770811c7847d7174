#include "Velomir/TTS/Supertonic/Supertonic3SpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

namespace velomir {

void Supertonic3SpeechConfig::validate() const {
    if (styleFile && styleFile->empty())
        throw Supertonic3Error::invalidSetting(fieldOutOfRange("styleFile", "a voice-style file", "''"));
    if (const auto problem = belowLowest("steps", steps, 0)) throw Supertonic3Error::invalidSetting(*problem);
    if (!(pauseSeconds >= 0 && pauseSeconds <= 60))  // NaN fails both
        throw Supertonic3Error::invalidSetting(fieldOutOfRange("pauseSeconds", "from 0 to 60", double(pauseSeconds)));
}

std::string Supertonic3SpeechConfig::describe() const {
    return ConfigFields()
        .add("styleFile", styleFile ? std::optional(styleFile->string()) : std::nullopt)
        .add("steps", steps)
        .add("pauseSeconds", pauseSeconds)
        .text();
}

}  // namespace velomir

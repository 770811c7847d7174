/*
 * Checks the settings in a fixed order, throwing at the first fault, and renders them as one line
 * of text.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

namespace velomir {

void LuxTtsSpeechConfig::validate() const {
    // Only an empty path is refused; a path to a file that does not exist passes.
    if (promptRecording.empty())
        throw LuxTtsError::invalidPromptAudio(fieldOutOfRange("promptRecording", "a recording's file", "none"));
    if (promptTranscript.empty())
        throw LuxTtsError::invalidPromptAudio(fieldOutOfRange("promptTranscript", "the recording's words", "none"));
    if (const auto problem = belowLowest("maxRedraws", maxRedraws, 0)) throw LuxTtsError::invalidSetting(*problem);
    // An absent variant passes, and the match is exact: "GPU" is refused.
    if (variant && *variant != "gpu" && *variant != "ane")
        throw LuxTtsError::invalidSetting(fieldOutOfRange("variant", "gpu or ane", "'" + *variant + "'"));
}

std::string LuxTtsSpeechConfig::describe() const {
    return ConfigFields()
        .add("promptRecording", promptRecording.string())
        .add("promptTranscript", promptTranscript)
        .add("maxRedraws", maxRedraws)
        .add("variant", variant)
        .text();
}

}  // namespace velomir

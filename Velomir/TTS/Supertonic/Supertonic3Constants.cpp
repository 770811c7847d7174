#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"

namespace velomir::Supertonic3Constants {

bool isSupportedLanguage(std::string_view code) {
    for (const auto language : supportedLanguages)
        if (language == code) return true;
    return false;
}

int maxChunkLengthFor(std::string_view language) {
    for (const auto shortLanguage : shortChunkLanguages)
        if (shortLanguage == language) return maxChunkLengthShort;
    return maxChunkLength;
}

}  // namespace velomir::Supertonic3Constants

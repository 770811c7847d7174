/*
 * Normalizes text with the library's rules for the language, or returns it unchanged when the
 * library gives no result.
 */
#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"

#include "Velomir/Foundation/TextNormLibrary.hpp"

namespace velomir::NemoTextNormalizer {

std::string normalize(std::string_view text, Language language) {
    return TextNormLibrary::tnFst(text, rawValue(language)).value_or(std::string(text));
}

}  // namespace velomir::NemoTextNormalizer

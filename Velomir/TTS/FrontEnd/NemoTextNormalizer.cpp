#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"

#include "Velomir/Foundation/TextNormLibrary.hpp"

namespace velomir::NemoTextNormalizer {

std::string normalize(std::string_view text, Language language) {
    const std::string input(text);
    // A C string ends at its first NUL: the library would see, and give back, only the part before it.
    if (input.find('\0') != std::string::npos) return input;
    return TextNormLibrary::tnFst(input, rawValue(language)).value_or(input);
}

}  // namespace velomir::NemoTextNormalizer

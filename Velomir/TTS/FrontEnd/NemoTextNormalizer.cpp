#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"

#include "TextNorm/lib/textnorm.h"

#include <memory>

namespace velomir::NemoTextNormalizer {

std::string normalize(std::string_view text, Language language) {
    const std::string input(text);
    // A C string ends at its first NUL: the library would see, and give back, only the part before it.
    if (input.find('\0') != std::string::npos) return input;
    const std::string code(rawValue(language));
    // The library's string is the caller's to give back, at once.
    const std::unique_ptr<char, decltype(&nemo_free_string)> result(nemo_tn_fst(input.c_str(), code.c_str()),
                                                                      &nemo_free_string);
    return result ? std::string(result.get()) : input;
}

}  // namespace velomir::NemoTextNormalizer

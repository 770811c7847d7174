/*
 * Formats doubles with std::to_chars, which picks the shortest round-trip form and ignores the
 * locale.
 */
#include "Velomir/Audio/DecimalText.hpp"

#include <charconv>

namespace velomir {

std::string shortestDecimal(double value) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string decimalWithFraction(double value) {
    std::string text = shortestDecimal(value);
    // Exponents, "inf" and "nan" stay unchanged; "2" becomes "2.0".
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace velomir

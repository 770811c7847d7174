/*
 * Formats a double through std::to_chars, which ignores the locale, after answering NaN and
 * infinity itself.
 */
#include "Platform/Foundation/FixedDecimal.hpp"

#include <charconv>
#include <cmath>

namespace foundation {

std::string fixedDecimal(double value, int fractionDigits) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // 1.8e308 has 309 whole digits.
    char text[400];
    // With the digits clamped to 0...60 the longest text is 1 sign + 309 digits + 1 point + 60
    // digits = 371 characters, so the buffer suffices.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                      fractionDigits < 0 ? 0 : fractionDigits > 60 ? 60 : fractionDigits);
    return std::string(text, result.ptr);
}

}  // namespace foundation

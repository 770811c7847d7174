/*
 * Turns a number into text through std::to_chars without a precision, which yields the shortest
 * digits that read back to the same value in the argument's own type. Float and double therefore
 * share one template but are not converted into each other.
 */
#include "Velomir/Foundation/NumberDescription.hpp"

#include <charconv>
#include <cmath>

namespace velomir {
namespace {

// Plain decimals between 1e-4 and 2^53, exponents outside, as the familiar number printers do.
template <typename Real>
std::string describe(Real value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const Real magnitude = std::fabs(value);
    // Zero is named separately because it lies below the lower bound; 1e16 is above the upper one
    // and becomes "1e+16".
    const bool plain = magnitude == 0 || (magnitude >= Real(1e-4) && magnitude < Real(9007199254740992.0));
    char text[64] = {};
    auto result = std::to_chars(text, text + sizeof text - 1, value,
                                plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string out(text, result.ptr);
    // Fixed form prints 2.0 as "2", so the fraction is added here.
    if (plain && out.find('.') == std::string::npos) out += ".0";
    return out;
}

}  // namespace

std::string numberDescription(double value) { return describe(value); }
std::string numberDescription(float value) { return describe(value); }

}  // namespace velomir

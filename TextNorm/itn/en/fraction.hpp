#pragma once
// Spoken fractions as numerator and denominator: "three quarters" is written "3/4", "one half"
// "1/2", "twenty five hundredths" "25/100". A singular denominator word takes the numerator one
// only ("two third" is none), "hundredth" and the larger ones count only in the plural, and
// "first" and "second" are no denominators ("one second" is left to other passes). A whole number
// and "and" before a fraction make a mixed number: "two and a half" is "2 1/2".
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::fraction {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::fraction

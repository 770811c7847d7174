#pragma once
// The measure pass: one whole quantity with a unit. "5 km" and "5km" give "five kilometers",
// "1 kg" "one kilogram", "-3 °C" "minus three degrees Celsius", "5 million sq ft" "five million
// square feet", "10x12 m²" "ten by twelve square meters" (the square and cubic units with a "²",
// "³" or a digit are read only in such dimensions), "60 mi/gal" "sixty miles per gallon", and a
// decimal with a unit word joined by a dash, "1.5-inch": "one point five inch". A one-letter unit
// needs a space before it ("5 m", not "5m"); a four-digit decade before " s" is left to the date
// pass.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::measure {

std::optional<std::string> parse(std::string_view text);

// Whether `key` ends `text` where it can be a unit: the whole text, after a space, or (for a key
// that is not one letter) right after a digit.
bool unit_follows_number(std::string_view text, std::string_view key);

}  // namespace textnorm::tn::en::measure

#pragma once
// Spoken quantities with a unit as written ones: "five kilometers" is written "5 km", "sixty miles
// per hour" "60 mph", "minus five degrees celsius" "-5 °C", "five meters per second" "5 m/s",
// "two point five square meters" "2.5 m²", "five per square foot" "5 /ft²". Numbers holding
// "point" are read by the decimal pass, all others by the plain cardinal reader. Units are
// matched at the end of the text, the longest name first ("kilo watt hours" before "hours").
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::en {
namespace measure {

std::optional<std::string> parse(std::string_view text);

}  // namespace measure

// "[minus] number unit" as the value (its sign included) and the unit symbol; the text is
// lower-case and trimmed.
std::optional<std::pair<std::string, std::string>> number_with_unit(std::string_view text);
// The symbol of a unit name standing alone ("meter", "meters", "minutes"), as after "per",
// "square" and "cubic".
std::optional<std::string> unit_symbol(std::string_view text);

}  // namespace textnorm::itn::en

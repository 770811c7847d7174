#pragma once
// Spoken ranges of two cardinals: "nine hundred seventy eight to zero" is written "978 to 0". Each
// end is a number here, "zero" too, which the cardinal pass leaves a word when it stands alone.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::range {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::range

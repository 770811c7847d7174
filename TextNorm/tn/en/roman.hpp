#pragma once
// The pass of Roman numerals after a heading word or a name: "Chapter IV" gives "Chapter four",
// "part ii" "part two" (heading words take the cardinal), "Louis XIV" "Louis fourteenth" (a
// capitalized name takes the ordinal; a one-letter numeral after a name is left alone).
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::roman {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::roman

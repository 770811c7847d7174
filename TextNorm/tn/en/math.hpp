#pragma once
// The pass of equations written with "=": "2+2=4" gives "two plus two equals four", "x = 5" "x
// equals five", "10/2=5" "ten divided by two equals five". Every term is an integer or a run of
// letters; anything else ("E=mc2", "1.5+2=3.5") is left alone.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::math {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::math

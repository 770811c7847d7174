#pragma once
// Spoken codes back in writing: one word of pieces joined by dashes or slashes, where number words
// are written as digits and the other pieces, single letters or words in capitals, stay: "t-zero"
// gives "t-0", "twelve-f" "12-f", "COVID-nineteen" "COVID-19". A code holds a number and a piece
// that is none; "twenty-one", "one-on-one" and "well-known" are no codes.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::code {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::code

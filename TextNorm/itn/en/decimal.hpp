#pragma once
// Spoken decimals as digits: "two point five" is written "2.5", "minus point oh five" "-.05",
// "three point one four" "3.14"; and a number before a large scale word as digits and the word:
// "two point five million" is "2.5 million", "five Million" "5 Million" (the scale word keeps the
// case it was typed in), unless the number before it is a thousand or more ("eleven hundred
// thousand" is 1100000). After "point" every word is one digit, or a number said whole ("two
// point twenty five" is 2.25, as is "two point two five").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace decimal {

std::optional<std::string> parse(std::string_view text);

}  // namespace decimal

// An optional "minus" or "negative", optional integer words, "point" and the digits after it, read
// from lower-case trimmed text: "minus two point five" gives "-2.5", "point five" ".5".
std::optional<std::string> decimal_from_words(std::string_view text);

}  // namespace textnorm::itn::en

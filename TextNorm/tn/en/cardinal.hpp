#pragma once
// The plain-integer pass: a whole written integer with an optional "-" and "," group separators.
// Quantities take the cardinal words ("1,234", "-7"); long digit strings and zero-led ones are
// codes, read digit by digit ("12345": "one two three four five", "007": "zero zero seven").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::cardinal {

// The spoken form of the whole text, or nothing when it is not such an integer or exceeds
// 2^128 - 1.
std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::cardinal

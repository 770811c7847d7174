#pragma once
// The pass of decimal numbers, optionally scaled: "3.14" gives "three point one four", "-.5"
// "minus point five", "2.5 million" "two point five million", "1.5 K" "one point five K". An
// integer needs a scale ("3 million"); a plain one is left to the integer pass.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::decimal {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::decimal

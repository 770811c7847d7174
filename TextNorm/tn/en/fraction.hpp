#pragma once
// The pass of fractions and mixed numbers: "3/4" gives "three quarters", "1/8" "one eighth",
// "7/1" "seven over one", "1 1/2" "one and a half", "2 3/4" "two and three quarters". One space
// on each side of the "/" is allowed ("3 / 4"); an ordinal suffix on the denominator is dropped
// ("1/4th").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::fraction {

std::optional<std::string> parse(std::string_view text);

// The spoken form of one simple fraction "n/d", or nothing; `mixed` when it follows a whole
// number, where 1/2 is "a half".
std::optional<std::string> fraction_words(std::string_view text, bool mixed);

}  // namespace textnorm::tn::en::fraction

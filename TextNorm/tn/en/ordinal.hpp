#pragma once
// The pass of numbers written with an ordinal suffix: "21st" gives "twenty first", "1,000th"
// "one thousandth". A suffix that does not fit the number is said after it ("2th": "two th").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::ordinal {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::ordinal

#pragma once
// The pass of two numbers joined by an operator: a sum ("2+3": "two plus three"), a dimension
// ("1920x1080"), a "mid-" period ("mid-1990s": "mid nineteen nineties") or a range, whose ends
// the money, time, measure, date and integer passes read: "$5-$10" gives "five dollars to ten
// dollars", "5-10 kg" "five to ten kilograms", "1980s-1990s" "nineteen eighties to nineteen
// nineties", "1990-95" "nineteen ninety to ninety five", "5-10" "five - ten".
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::range {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::range

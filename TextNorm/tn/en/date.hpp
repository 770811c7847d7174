#pragma once
// The date pass: one whole date, decade, quarter, era year or year, month names spoken in lower
// case. "May 5th, 2020" gives "may fifth, twenty twenty", "5 May 2020" "the fifth of may twenty
// twenty", "1/2/2020" "january second twenty twenty" (month first unless the first number can only
// be a day: "13/2/2020" "the thirteenth of february twenty twenty"), "2020-01-05" "january fifth
// twenty twenty", "1990s" "nineteen nineties", "'90s" "nineties", "1Q 2020" "the first quarter of
// twenty twenty", "44 B.C." "forty four BC", "1995" "nineteen ninety five". Round years (2000,
// 1900) are left to the integer pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::date {

std::optional<std::string> parse(std::string_view text);

// A year as a year: 1990 "nineteen ninety", 1905 "nineteen oh five", 2005 "two thousand five",
// 2010 "twenty ten", 1900 "nineteen hundred", 2000 "two thousand", 905 "nine oh five".
std::string verbalize_year(std::uint32_t year);

}  // namespace textnorm::tn::en::date

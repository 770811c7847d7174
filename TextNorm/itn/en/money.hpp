#pragma once
// Spoken amounts of money as written ones: "five dollars" is written "$5", "five dollars and twenty
// cents" "$5.20", "twenty cents" "$0.20", "two point five million dollars" "$2.5 million", "five
// million won" "₩5 million". Dollars and cents are read in every form; won, yen and yuan only with
// a scale word ("five won" is none). The dollar forms keep the scale word's case, the others write
// it in lower case. Cents go from 0 to 99, written with two digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace money {

std::optional<std::string> parse(std::string_view text);

}  // namespace money

// The number before "dollars", with the shortcuts of prices: "twelve hundred" is 1200, "five fifty"
// 550, "nine ninety nine" 999.
std::optional<std::int64_t> dollar_amount(std::string_view text);
// The digits a run of digit words says ("oh five" gives "05"); an empty text gives "", any other
// word nothing.
std::optional<std::string> digits_from_words(std::string_view text);

}  // namespace textnorm::itn::en

#pragma once
// The money pass: one whole amount that begins with a currency symbol ("US$", "$", "€", "£", "¥",
// "₩"). "$5.50" gives "five dollars fifty cents", "£0.99" "ninety nine pence", "$1.005" "one point
// zero zero five dollars" (three or more decimals read as a decimal), "$3M" and "$3 million"
// "three million dollars", "€20/hr" "twenty euros per hour". Amounts are signed 64-bit at most;
// negative amounts are not read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::money {

std::optional<std::string> parse(std::string_view text);

// An amount as money is said: "and" before a last part below one hundred ("five thousand and
// five", "one hundred and five", "five thousand one hundred and five").
std::string money_amount_words(std::int64_t n);

}  // namespace textnorm::tn::en::money

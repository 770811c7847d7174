#pragma once
// Arabic-digit numbers, dates, clock times, money, percentages and fractions in Mandarin text
// rewritten as Chinese words, by fourteen patterns applied in turn (ICU: "\d" is any decimal
// digit, full-width ones among them). 2 always reads 二. Never fails.
#include <cstdint>
#include <string>
#include <string_view>

namespace velomir::MandarinNumberNormalizer {

std::string normalize(std::string_view text);

// Digit by digit: each digit character becomes its Chinese digit, "-" 负, "." 点; the rest is
// dropped (2024 → 二零二四).
std::string readDigits(std::string_view text);
// A whole number in four-digit groups with 万, 亿, 兆; from 10^16 on, digit by digit.
std::string readInteger(std::int64_t value);
// One group from 1 to 9999; `leading` reads 10-19 as 十, 十一, ...
std::string readGroup(int group, bool leading);
// Integer part as readInteger (or digit by digit when it is not a 64-bit number), then 点 and
// the fraction's digits, trailing zeros dropped (3.0 → 三, 12.50 → 十二点五).
std::string readDecimal(std::string_view text);
// readInteger of a decimal integer that fits 64 bits (optional sign, ASCII digits), else the
// text unchanged.
std::string readIntegerOrKeep(std::string_view text);

}  // namespace velomir::MandarinNumberNormalizer

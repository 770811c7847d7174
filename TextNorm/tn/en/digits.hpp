#pragma once
// Reading the written numbers of the English rule passes: the integer readers they share, which
// answer nothing for anything but ASCII digits within range (never a wrapped number). The widest
// is 128 bits wide, with its own parse and print. ASCII classes: Platform/Foundation/AsciiText.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

using uint128 = unsigned __int128;

// Whether the text is non-empty and every byte of it is an ASCII digit.
bool all_digits(std::string_view text);
// Whether every byte is an ASCII digit or one of `others` (an empty text is).
bool only_digits_and(std::string_view text, std::string_view others);

// The value of a non-empty run of ASCII digits that fits the type; nothing otherwise.
std::optional<uint128> parse_uint128(std::string_view digits);
std::optional<std::uint32_t> parse_uint32(std::string_view digits);
// ASCII digits after an optional "+" or "-", within the signed 64-bit range (-2^63 included).
std::optional<std::int64_t> parse_int64(std::string_view text);
// The value in decimal digits, without sign or separators.
std::string decimal_text(uint128 value);

}  // namespace textnorm::tn::en

#pragma once
// The English number words of the written-to-spoken passes: lower-case words joined by single
// spaces, never hyphenated, never a comma, always a number before "hundred" ("one hundred"),
// "minus " before a negative number, "quintillion" the largest scale. The signed reader never
// says "and" (115: "one hundred fifteen"); the wide one says it once, inside the last group
// (2,150: "two thousand one hundred and fifty"; 150,000: "one hundred fifty thousand").
// Pure functions over constant tables, callable from any thread.
#include "TextNorm/tn/en/digits.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en {

// The words of one group, 0 to 1,999 ("fifteen hundred" for 1,500); empty for 0. A larger n is
// read as number_to_words reads it.
std::string group_words(std::uint32_t n);
// 1,001: "one thousand one"; -5: "minus five"; every value, -2^63 included.
std::string number_to_words(std::int64_t n);
// 105: "one hundred and five"; 1,050: "one thousand fifty"; 10^21: "ten hundred quintillion".
// From 2 x 10^21 on, the part before "quintillion" is itself read as a whole number without
// "and" ("two thousand quintillion").
std::string number_to_words_and(uint128 n);
// The word of every ASCII digit of the text, other characters skipped: "4-5a6" gives
// "four five six".
std::string spell_digits(std::string_view text);
// The cardinal words with their last word made ordinal: "twenty one" gives "twenty first";
// a last word without an ordinal form takes "th" ("zero": "zeroth"). No words: the text itself.
std::string ordinal_from_cardinal(std::string_view text);
// The ordinal of number_to_words(n): -3 gives "minus third".
std::string ordinal_words(std::int64_t n);
std::string strip_commas(std::string_view text);
// The pieces between occurrences of `separator`, empty ones kept: "a..b" gives "a", "", "b".
std::vector<std::string_view> split_keeping_empty(std::string_view text, char separator);
// Only a-z change: the form of a word that is spelled letter by letter.
std::string ascii_uppercased(std::string_view text);

}  // namespace textnorm::tn::en

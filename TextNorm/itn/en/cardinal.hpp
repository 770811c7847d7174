#pragma once
// Spoken cardinals: the two readers every spoken-to-written pass asks for the value of number
// words, and the cardinal pass over them ("twenty five" is written "25", "minus three" "-3").
//
// The plain reader, words_to_number, reads one cardinal as English says it: units after tens,
// tens and units after "hundred", each scale word smaller than the one before ("two thousand
// five hundred" is 2500, "one million two hundred thousand" 1200000). A teen or a tens word
// before "hundred" makes a hundred pair ("nineteen hundred five" is 1905, "eleven hundred
// thousand" 1100000), and "lakh" and "crore" are scales beside "thousand" and "million". Words
// that would fill a place already said are numbers side by side, never summed: "twenty twenty"
// and "nineteen eighty four" are no cardinal to it. The grouped reader, words_to_number_aviation,
// reads such digit groups one after the other ("nineteen eighty four" is 1984, "nine eleven"
// 911). Both lower-case any text, read a tens word and a unit hyphenated as two words
// ("twenty-one"), drop the words "a" and "and" ("a" only before a scale word, "and" only after one
// and before more words: "a three", "four and" and "seventeen and one" are no cardinal), and read a run of two or more
// digit words ("oh seven", "one two three") as a digit string. Nothing when the text is no
// spoken cardinal.
#include "TextNorm/itn/en/spoken_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en {

using NumberReader = std::optional<SpokenInteger> (*)(std::string_view text);

std::optional<SpokenInteger> words_to_number(std::string_view text);
std::optional<SpokenInteger> words_to_number_aviation(std::string_view text);
// The plain reading, else the digit groups of a year (two-digit groups, the first above ten):
// the cardinal pass's reader when numbers are not read as digit groups first, so that "in twenty
// twenty" is written "in 2020" while "ten thirty" stays words.
std::optional<SpokenInteger> words_to_number_or_groups(std::string_view text);
// words_to_number's value when it fits in 64 bits: the reader of the passes that write days,
// hours, minutes and amounts (a value beyond 64 bits is no number to them).
std::optional<std::int64_t> words_to_int64(std::string_view text);

// A count and the scale word after it read as one number when the count is a thousand or more
// and ends in a number of its own: "two million five hundred" and "thousand" give 2500000,
// "eleven hundred" and "thousand" 1100000; "five" (below a thousand), "two million" (no count of
// its own before the scale word) and "two thousand three" (no one number) give nothing.
std::optional<SpokenInteger> scaled_whole(std::string_view count, std::string_view scale);

// The grammar of both readers over lower-case words already cut and filtered; nothing for no
// words, an unknown word, or a value beyond the 128-bit range.
std::optional<SpokenInteger> parse_number_words(const std::vector<std::string>& words);
// The text cut at white space, without the words that are exactly "a" or "and".
std::vector<std::string> number_words(std::string_view text);
// '0' for "o", "oh" and "zero", '1' to '9' for "one" to "nine"; the match is exact.
std::optional<char> spoken_digit(std::string_view word);
// The values of the lower-case unit words "zero" to "nineteen" and tens words "twenty" to
// "ninety".
std::optional<std::int64_t> unit_value(std::string_view word);
std::optional<std::int64_t> tens_value(std::string_view word);
// Whether the word is "one" to "nine": a unit that can follow a tens word in one number.
bool names_one_to_nine(std::string_view word);
// Whether the word, in any case, is a unit, tens or scale word ("zero" to "nineteen", "twenty" to
// "ninety", "hundred" to "trillion", "lakh", "crore").
bool is_number_word(std::string_view word);

namespace cardinal {

// The cardinal pass over a span, read by `reader`: "twenty five" gives "25", "minus zero" "-0".
// "zero" stays a word, and so does a capitalized "Twelve" (a name, not a number).
std::optional<std::string> parse(std::string_view text, NumberReader reader);

}  // namespace cardinal
}  // namespace textnorm::itn::en

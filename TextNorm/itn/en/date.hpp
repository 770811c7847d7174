#pragma once
// Spoken dates, the whole span one date: quarters ("first quarter of twenty twenty" is written
// "Q1 2020"), eras ("five hundred b c" "500BC"), decades ("nineteen nineties" "1990s"), the Nth
// of a month ("the fifth of March" "5 March"), a month with a year or a day ("March twenty first
// twenty twenty" "March 21 2020") and bare years ("nineteen eighty four" "1984"). Month names keep
// the spelling the span gave them; there is no calendar check ("february thirty first" is
// "february 31"). "twenty twenty" alone is no year here: the cardinal pass reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace date {

std::optional<std::string> parse(std::string_view text);

}  // namespace date

// A spoken year from lower-case words: "nineteen eighty four" 1984, "twenty oh five" 2005, "two
// thousand and five" 2005, "nineteen hundred" 1900; nothing for a value outside 100 to 9999
// unless it is read through a century or thousand.
std::optional<std::int64_t> year_from_words(std::string_view text);
// The lower-case month name when the word is exactly one ("march"), else nothing.
std::optional<std::string_view> month_of_word(std::string_view word);

}  // namespace textnorm::itn::en

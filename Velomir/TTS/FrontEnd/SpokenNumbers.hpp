#pragma once
// English words of whole numbers for the synthesis front end, over the process's one spell-out
// formatter ("en_US_POSIX"): cardinals as the formatter writes them (tens and units joined by
// "-", "minus" before negatives, grouped digits from 10^18 up), ordinals made from them, and
// years read the way they are spoken.
#include <cstdint>
#include <string>

namespace velomir {

// The formatter's words for n; n's decimal digits when it has none.
std::string numberWords(std::int64_t n);
// "first" to "nineteenth", then the number words with their last word made ordinal ("twenty-first",
// "thirtieth", "one hundred twelfth"); the digits and "th" when the formatter has no words.
std::string ordinalWords(std::int64_t n);
// "nineteen oh five", "nineteen hundred", "two thousand", "two thousand five", "twenty twenty-four";
// plain number words below 1000 and above 9999.
std::string yearWords(std::int64_t year);

}  // namespace velomir

#pragma once
// English words of numbers, for the front ends that read text aloud and for code that reads
// number words back: cardinals ("one hundred twenty-three", "minus seven"), ordinals made from
// them ("twenty-first", "one hundredth"), years read in pairs ("nineteen oh five"), digits one
// by one, and the value of each number word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomir {

struct EnglishNumberStyle {
    // Scale words up to "quadrillion" and grouped digits from 10^18 up
    // ("1,000,000,000,000,000,000"), as the spell-out rules write them; or, when false, up to
    // "trillion" with larger counts of trillions in words ("one thousand trillion").
    bool quadrillionsThenDigits = true;
    // What stands between scale groups: " " gives "one thousand two hundred", ", " gives
    // "one thousand, two hundred".
    std::string_view groupSeparator = " ";
};

// Tens and units joined by "-", "minus " before a negative number.
std::string englishCardinal(std::int64_t n, const EnglishNumberStyle& style = {});
// The words with their last word (after the last blank or "-") made ordinal: "first", "second",
// "third", "fifth", "eighth", "ninth", "twelfth", "-y" as "-ieth", else "-th" added.
std::string englishOrdinal(std::string_view cardinalWords);
inline std::string englishOrdinal(std::int64_t n, const EnglishNumberStyle& style = {}) {
    return englishOrdinal(englishCardinal(n, style));
}

// The years read in pairs of digits, from `first` to `last`; others are plain cardinals.
struct EnglishYears {
    std::int64_t first = 1000, last = 9999;
};
// "nineteen oh five", "nineteen hundred", "two thousand", "two thousand five" (2001 to 2009),
// "twenty twenty-four".
std::string englishYear(std::int64_t year, EnglishYears years = {}, const EnglishNumberStyle& style = {});

// "zero" to "nine"; empty for anything else.
std::string_view englishDigitWord(int digit);

// What a number word stands for.
struct EnglishNumberWord {
    enum class Kind { unit, teen, tens, scale, ordinal };
    Kind kind;
    std::int64_t value;  // 0 to 9, 10 to 19, 20 to 90, 100 to 10^15, an ordinal's number
    bool operator==(const EnglishNumberWord&) const = default;
};
// The lowercase words of the cardinals above ("zero" to "quadrillion") and the ordinals
// "first" to "nineteenth" and "twentieth" to "ninetieth"; nothing for another word.
std::optional<EnglishNumberWord> englishNumberWord(std::string_view word);

}  // namespace velomir

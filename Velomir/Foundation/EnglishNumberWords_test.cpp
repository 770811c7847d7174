/*
 * Holds the wording of cardinals, ordinals, years and digit words, and the values read back from
 * single words, in tables of input and expected result. Cardinals and years run twice over the
 * same rows, once with the defaults and once with comma groups, so each row shows whether the two
 * styles agree. Many rows sit on either side of a change of rule, such as 19 and 20, or 2005 and
 * 2010.
 */
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velomir {
namespace {

// Both settings differ from the defaults, so a long number shows the separator and the missing
// "quadrillion" together.
constexpr EnglishNumberStyle kCommaGroups{.quadrillionsThenDigits = false, .groupSeparator = ", "};
// Its magnitude is one more than kMax, which makes it the number that a signed negation could not
// handle.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(EnglishNumberWords, CardinalsInBothStyles) {
    // In the comma style kMax holds 9,223,372 trillions; that count is spelled first, with its own
    // million and thousand and its own commas, and "trillion" follows it. In the default style
    // -10^18 is "minus " before grouped digits, while kMin takes a separate path and comes out as
    // plain digits with a "-".
    const struct {
        std::int64_t n;
        const char* words;       // the default style, as the spell-out rules write them
        const char* commaWords;  // groups after commas, trillions counted in words
    } rows[] = {
        {0, "zero", "zero"},
        {7, "seven", "seven"},
        {19, "nineteen", "nineteen"},
        {20, "twenty", "twenty"},
        {21, "twenty-one", "twenty-one"},
        {99, "ninety-nine", "ninety-nine"},
        {100, "one hundred", "one hundred"},
        {105, "one hundred five", "one hundred five"},
        {1000, "one thousand", "one thousand"},
        {1001, "one thousand one", "one thousand, one"},
        {1200, "one thousand two hundred", "one thousand, two hundred"},
        {1'234'567, "one million two hundred thirty-four thousand five hundred sixty-seven",
         "one million, two hundred thirty-four thousand, five hundred sixty-seven"},
        {1'000'000'000'000, "one trillion", "one trillion"},
        {1'000'000'000'000'000, "one quadrillion", "one thousand trillion"},
        {999'999'999'999'999'999,
         "nine hundred ninety-nine quadrillion nine hundred ninety-nine trillion nine hundred ninety-nine billion "
         "nine hundred ninety-nine million nine hundred ninety-nine thousand nine hundred ninety-nine",
         "nine hundred ninety-nine thousand, nine hundred ninety-nine trillion, nine hundred ninety-nine billion, "
         "nine hundred ninety-nine million, nine hundred ninety-nine thousand, nine hundred ninety-nine"},
        {1'000'000'000'000'000'000, "1,000,000,000,000,000,000", "one million trillion"},
        {kMax, "9,223,372,036,854,775,807",
         "nine million, two hundred twenty-three thousand, three hundred seventy-two trillion, thirty-six billion, "
         "eight hundred fifty-four million, seven hundred seventy-five thousand, eight hundred seven"},
        {-21, "minus twenty-one", "minus twenty-one"},
        {-1'000'000'000'000'000'000, "minus 1,000,000,000,000,000,000", "minus one million trillion"},
        {kMin, "-9223372036854775808",
         "minus nine million, two hundred twenty-three thousand, three hundred seventy-two trillion, thirty-six "
         "billion, eight hundred fifty-four million, seven hundred seventy-five thousand, eight hundred eight"},
    };
    // The number is streamed into the message because all rows share the same two expectations.
    for (const auto& row : rows) {
        EXPECT_EQ(englishCardinal(row.n), row.words) << row.n;
        EXPECT_EQ(englishCardinal(row.n, kCommaGroups), row.commaWords) << row.n;
    }
}

TEST(EnglishNumberWords, OrdinalsYearsAndDigits) {
    // Only the last word changes, so 112 keeps "one hundred" and ends in "twelfth". The grouped
    // digits of 10^18 contain no blank or hyphen, so they count as one word and take "th".
    const struct {
        std::int64_t n;
        const char* ordinal;
    } ordinals[] = {
        {1, "first"},          {2, "second"},         {3, "third"},           {4, "fourth"},
        {5, "fifth"},          {8, "eighth"},         {9, "ninth"},           {11, "eleventh"},
        {12, "twelfth"},       {13, "thirteenth"},    {20, "twentieth"},      {21, "twenty-first"},
        {90, "ninetieth"},     {100, "one hundredth"}, {112, "one hundred twelfth"}, {0, "zeroth"},
        {-12, "minus twelfth"}, {1'000'000'000'000'000'000, "1,000,000,000,000,000,000th"},
    };
    for (const auto& row : ordinals) EXPECT_EQ(englishOrdinal(row.n), row.ordinal) << row.n;
    // The cut falls at the blank after the comma, which leaves the separator in place.
    EXPECT_EQ(englishOrdinal("one thousand, two"), "one thousand, second");
    // Empty text has no last word to change, so just the regular ending comes back.
    EXPECT_EQ(englishOrdinal(""), "th");

    // The two ranges explain the rows that differ in more than commas: 1000 lies inside the
    // default range and reads "ten hundred", but below 1001 it is a plain cardinal; 3000 and 9999
    // part in the same way above 2999. A negative year is below both ranges and keeps its "minus".
    const struct {
        std::int64_t year;
        const char* words;       // years from 1000 to 9999
        const char* fromTo2999;  // years from 1001 to 2999, groups after commas
    } years[] = {
        {999, "nine hundred ninety-nine", "nine hundred ninety-nine"},
        {1000, "ten hundred", "one thousand"},
        {1066, "ten sixty-six", "ten sixty-six"},
        {1905, "nineteen oh five", "nineteen oh five"},
        {1900, "nineteen hundred", "nineteen hundred"},
        {2000, "two thousand", "two thousand"},
        {2005, "two thousand five", "two thousand five"},
        {2010, "twenty ten", "twenty ten"},
        {2024, "twenty twenty-four", "twenty twenty-four"},
        {3000, "thirty hundred", "three thousand"},
        {9999, "ninety-nine ninety-nine", "nine thousand, nine hundred ninety-nine"},
        {10000, "ten thousand", "ten thousand"},
        {-1905, "minus one thousand nine hundred five", "minus one thousand, nine hundred five"},
    };
    for (const auto& row : years) {
        EXPECT_EQ(englishYear(row.year), row.words) << row.year;
        EXPECT_EQ(englishYear(row.year, {.first = 1001, .last = 2999}, kCommaGroups), row.fromTo2999) << row.year;
    }

    std::string digits;
    // The loop goes one step past each end. Those two digits add nothing but the bar, hence the
    // single bar at the start and the double one at the end.
    for (int digit = -1; digit <= 10; ++digit) digits += std::string(englishDigitWord(digit)) + "|";
    EXPECT_EQ(digits, "|zero|one|two|three|four|five|six|seven|eight|nine||");
}

TEST(EnglishNumberWords, NumberWordsReadBack) {
    using Kind = EnglishNumberWord::Kind;
    // The refused words mark the limits of the table: "zeroth" and "hundredth" have no entry,
    // "Nine" fails on its capital, "twenty-one" is a compound, and "oh" is written by englishYear
    // but not read back.
    const struct {
        const char* word;
        std::optional<EnglishNumberWord> read;
    } rows[] = {
        {"zero", {{Kind::unit, 0}}},        {"nine", {{Kind::unit, 9}}},
        {"ten", {{Kind::teen, 10}}},        {"nineteen", {{Kind::teen, 19}}},
        {"twenty", {{Kind::tens, 20}}},     {"ninety", {{Kind::tens, 90}}},
        {"hundred", {{Kind::scale, 100}}},  {"thousand", {{Kind::scale, 1000}}},
        {"billion", {{Kind::scale, 1'000'000'000}}}, {"quadrillion", {{Kind::scale, 1'000'000'000'000'000}}},
        {"first", {{Kind::ordinal, 1}}},    {"twelfth", {{Kind::ordinal, 12}}},
        {"nineteenth", {{Kind::ordinal, 19}}}, {"twentieth", {{Kind::ordinal, 20}}},
        {"fortieth", {{Kind::ordinal, 40}}}, {"zeroth", std::nullopt},
        {"Nine", std::nullopt},             {"twenty-one", std::nullopt},
        {"hundredth", std::nullopt},        {"", std::nullopt},
        {"oh", std::nullopt},
    };
    // The comparison covers the kind as well as the value, so "ten" filed as a unit would fail
    // even with the value 10.
    for (const auto& row : rows) EXPECT_EQ(englishNumberWord(row.word), row.read) << row.word;
}

}  // namespace
}  // namespace velomir

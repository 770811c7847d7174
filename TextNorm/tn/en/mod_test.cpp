/*
 * Fixes the exact wording of the number readers and the edge behaviour of the text helpers. Most
 * tests walk a table of inputs and expected words and print the input when a row fails. Other
 * passes build their phrases from these words, so a changed expectation here also changes what
 * they say.
 */
#include "TextNorm/tn/en/mod.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace textnorm::tn::en {
namespace {

// An integer literal cannot portably exceed 64 bits, so the larger cases are written as multiples
// of this 128-bit constant.
constexpr uint128 quintillion = 1'000'000'000'000'000'000u;

// The last two rows are the ends of the signed range. Their magnitudes differ by one, so the words
// differ only in "minus" and in the final "seven" or "eight"; the minimum fails if the code
// negates it as a signed value.
TEST(NumberToWords, ReadsSignedNumbersWithoutAnd) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "zero"}, {-5, "minus five"}, {10, "ten"}, {19, "nineteen"}, {20, "twenty"}, {21, "twenty one"},
        {99, "ninety nine"}, {100, "one hundred"}, {115, "one hundred fifteen"}, {1001, "one thousand one"},
        {1'000'000, "one million"}, {1'000'001, "one million one"}, {1'000'000'000, "one billion"},
        {std::numeric_limits<std::int64_t>::max(),
         "nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
         "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
        {std::numeric_limits<std::int64_t>::min(),
         "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
         "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(number_to_words(n), words) << n;
}

// The rows around 2,000 quintillion mark the change of reading: one below it the count is still
// "nineteen hundred ninety nine", and at it the count becomes "two thousand". The largest 128-bit
// value says "quintillion" twice, once inside the count and once after it, yet has a single "and"
// near its end.
TEST(NumberToWordsAnd, SaysAndOnceInTheLastGroup) {
    const std::vector<std::pair<uint128, std::string>> cases = {
        {0, "zero"}, {7, "seven"}, {105, "one hundred and five"}, {110, "one hundred and ten"}, {300, "three hundred"},
        {1050, "one thousand fifty"}, {2000, "two thousand"}, {2100, "two thousand one hundred"},
        {2150, "two thousand one hundred and fifty"}, {150'000, "one hundred fifty thousand"},
        {123'456, "one hundred twenty three thousand four hundred and fifty six"},
        {1'000'105, "one million one hundred and five"},
        {1000 * quintillion, "ten hundred quintillion"},
        {2000 * quintillion - 1,
         "nineteen hundred ninety nine quintillion nine hundred ninety nine quadrillion nine hundred ninety nine "
         "trillion nine hundred ninety nine billion nine hundred ninety nine million nine hundred ninety nine "
         "thousand nine hundred and ninety nine"},
        // From 2 x 10^21 the part before "quintillion" is a whole number of its own.
        {2000 * quintillion, "two thousand quintillion"},
        {~uint128{0},
         "three hundred forty quintillion two hundred eighty two quadrillion three hundred sixty six trillion nine "
         "hundred twenty billion nine hundred thirty eight million four hundred sixty three thousand four hundred "
         "sixty three quintillion three hundred seventy four quadrillion six hundred seven trillion four hundred "
         "thirty one billion seven hundred sixty eight million two hundred eleven thousand four hundred and fifty "
         "five"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(number_to_words_and(n), words) << decimal_text(n);
}

// Zero gives no words here, unlike in the full readers. 1,999 is the last value read in hundreds;
// 2,000 is passed on and comes back as "two thousand", not "twenty hundred".
TEST(GroupWords, ReadsOneGroupUpToNineteenHundreds) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, ""}, {45, "forty five"}, {200, "two hundred"}, {1500, "fifteen hundred"},
        {1999, "nineteen hundred ninety nine"}, {2000, "two thousand"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(group_words(n), words) << n;
}

// Covers both ways to an ordinal: words found in the table, such as "twelfth", and words that only
// gain "th", such as "zeroth" and "quadrillionth". In a compound number the earlier words stay
// cardinal.
TEST(OrdinalWords, MakeTheLastWordOrdinal) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {1, "first"}, {2, "second"}, {3, "third"}, {11, "eleventh"}, {12, "twelfth"}, {20, "twentieth"},
        {21, "twenty first"}, {101, "one hundred first"}, {1000, "one thousandth"}, {0, "zeroth"},
        {-3, "minus third"}, {1'000'000'000'000'000, "one quadrillionth"},
        {1'000'000'000'000'000'000, "one quintillionth"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(ordinal_words(n), words) << n;
}

// The input need not be a number: "minus" simply gains "th", and empty text stays empty. The row
// with two spaces shows that a replaced last word also brings single spacing.
TEST(OrdinalFromCardinal, ReplacesOrSuffixesTheLastWord) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"minus", "minusth"}, {"twenty one", "twenty first"}, {"one hundred", "one hundredth"},
        {"one  hundred", "one hundredth"}, {"one quadrillion", "one quadrillionth"},
    };
    for (const auto& [cardinal, ordinal] : cases) EXPECT_EQ(ordinal_from_cardinal(cardinal), ordinal) << cardinal;
}

// "٣7" begins with a digit outside ASCII, which is skipped like any other character, so only
// "seven" is said.
TEST(SpellDigits, SaysEveryAsciiDigitAndSkipsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"abc", ""}, {"0123", "zero one two three"}, {"4-5a6", "four five six"}, {"٣7", "seven"},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(spell_digits(text), words) << text;
}

TEST(StripCommas, RemovesEveryComma) { EXPECT_EQ(strip_commas("1,,2,"), "12"); }

// Four separators in ".a..b." give five pieces, the first and last of them empty. Text without a
// separator, even empty text, is one piece.
TEST(SplitKeepingEmpty, KeepsEmptyPiecesAtBothEndsAndBetween) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split_keeping_empty(".a..b.", '.'), (Pieces{"", "a", "", "b", ""}));
    EXPECT_EQ(split_keeping_empty("ab", '.'), (Pieces{"ab"}));
    EXPECT_EQ(split_keeping_empty("", '.'), (Pieces{""}));
}

// The accented letter keeps its bytes while the plain "i" after it still changes.
TEST(AsciiUppercased, ChangesOnlyAsciiLetters) { EXPECT_EQ(ascii_uppercased("html5\u00E9i"), "HTML5\u00E9I"); }

}  // namespace
}  // namespace textnorm::tn::en

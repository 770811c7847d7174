/*
 * Checks the values that the plain and the grouped reader give for spoken number words, and the
 * text that the cardinal pass writes from them. One table runs each phrase through both readers,
 * so a row shows where they agree and where only digit groups give a number. Smaller tests then
 * call the steps underneath with words already cut, and try the edges of the 128-bit and 64-bit
 * ranges. The last test runs cardinal::parse with two different readers, since the reader decides
 * whether numbers side by side become digits or stay words. The tests share no state, so their
 * order does not matter.
 */
#include "TextNorm/itn/en/cardinal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

// Prints as digits, so a failing comparison says which value came back.
std::optional<std::string> asText(std::optional<SpokenInteger> value) {
    // An empty result stays empty instead of becoming a text, so "no number" can't be taken for
    // the value 0.
    if (!value) return std::nullopt;
    return decimalText(*value);
}

TEST(SpokenNumberReaders, ReadTheTableOfBothReaders) {
    struct Case {
        const char* text;
        // std::nullopt means that the reader must refuse the phrase, which is not the same as
        // reading it as "0".
        std::optional<std::string> plain;
        // Equals the plain value wherever a scale word occurs: digitGroups gives nothing on such a
        // word, and the grouped reader falls back to parse_number_words. Without one, groups are
        // joined as digits: "twenty zero" is 20 and 0, so "200", because zero can't join a tens
        // word.
        std::optional<std::string> grouped;
    };
    const std::vector<Case> cases = {
        {"twenty five", "25", "25"},
        {"Twenty Five", "25", "25"},
        {"one hundred and five", "105", "105"},
        {"a hundred", "100", "100"},
        {"hundred", "100", "100"},
        {"two thousand five", "2005", "2005"},
        {"five lakh", "500000", "500000"},
        {"two crore", "20000000", "20000000"},
        {"nineteen hundred", "1900", "1900"},
        {"nineteen hundred and five", "1905", "1905"},
        {"eleven hundred thousand", "1100000", "1100000"},
        {"nineteen eighty four", std::nullopt, "1984"},
        {"twenty twenty", std::nullopt, "2020"},
        {"one two three", "123", "123"},
        {"one oh one", "101", "101"},
        {"oh seven", "7", "7"},
        {"oh", std::nullopt, std::nullopt},
        {"zero", "0", "0"},
        {"twenty-one", "21", "21"},
        {"twenty-", std::nullopt, std::nullopt},
        {"one-twenty", std::nullopt, std::nullopt},
        {"two point five", std::nullopt, std::nullopt},
        {"minus three", std::nullopt, std::nullopt},
        {"and", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // Beyond the table: the grouped reader's groups, scales, and the 128-bit range.
        {"nine eleven", std::nullopt, "911"},
        {"twenty twenty one", std::nullopt, "2021"},
        {"ten ten", std::nullopt, "1010"},
        {"twenty zero", std::nullopt, "200"},
        {"one twenty three", std::nullopt, "123"},
        {"nineteen hundred thousand", "1900000", "1900000"},
        {"one million two hundred thousand", "1200000", "1200000"},
        {"hundred thousand", "100000", "100000"},
        {"thousand", "1000", "1000"},
        {"five sextillion", "5000000000000000000000", "5000000000000000000000"},
        {"A AND", std::nullopt, std::nullopt},
        {"zero zero seven", "7", "7"},
        {"nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine "
         "nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine",
         std::nullopt, std::nullopt},
        {"sextillion sextillion sextillion", std::nullopt, std::nullopt},
        {"twenty apples", std::nullopt, std::nullopt},
        // Words side by side are two numbers, never one sum.
        {"ten thirty", std::nullopt, "1030"},
        {"fifteen five", std::nullopt, "155"},
        {"five twenty", std::nullopt, "520"},
        {"twenty thirty", std::nullopt, "2030"},
        {"one hundred two hundred", std::nullopt, std::nullopt},
        {"two thousand three thousand", std::nullopt, std::nullopt},
        {"one thousand one million", std::nullopt, std::nullopt},
        {"one hundred zero", std::nullopt, std::nullopt},
        {"twenty twenty thousand", std::nullopt, std::nullopt},
        // What one number says, place by place, still reads.
        {"nine hundred ninety nine thousand nine hundred ninety nine", "999999", "999999"},
        {"twenty five hundred", "2500", "2500"},
        {"one crore five lakh twenty thousand", "10520000", "10520000"},
        {"nineteen hundred ninety", "1990", "1990"},
        {"two thousand and twenty", "2020", "2020"},
    };
    for (const auto& c : cases) {
        // The message carries the phrase because all rows fail at this same line; EXPECT lets the
        // remaining rows run.
        EXPECT_EQ(asText(words_to_number(c.text)), c.plain) << "plain: " << c.text;
        EXPECT_EQ(asText(words_to_number_aviation(c.text)), c.grouped) << "grouped: " << c.text;
    }
}

TEST(SpokenNumberReaders, ParseNumberWordsTakesFilteredLowerCaseWordsOnly) {
    // No words must be refused up front: the general reading would run no step and end with a
    // total of 0.
    EXPECT_EQ(parse_number_words({}), std::nullopt);
    // "thousand" moves 2000 into the total and resets the count, then "five hundred" builds 500,
    // which is added at the end.
    EXPECT_EQ(asText(parse_number_words({"two", "thousand", "five", "hundred"})), "2500");
    // The word tables hold lower-case keys only, and this function doesn't lower-case;
    // words_to_number does that before it cuts the words.
    EXPECT_EQ(parse_number_words({"Two"}), std::nullopt);
    EXPECT_EQ(parse_number_words({"one", "and", "two"}), std::nullopt);
    // "a" passes because "hundred" follows it, and "and" because "hundred" comes before it and
    // "two" after; "an" is no filler word and stays.
    EXPECT_EQ(number_words(" a  hundred\tand two an "), (std::vector<std::string>{"hundred", "two", "an"}));
    EXPECT_EQ(number_words("ninety-nine"), (std::vector<std::string>{"ninety", "nine"}));
    // "and" only after a scale word and before more words, "a" only before a scale word.
    for (const std::string_view text : {"one and two", "four and", "and four", "seventeen and one", "one hundred and", "a three", "a"})
        EXPECT_TRUE(number_words(text).empty()) << text;
}

TEST(SpokenNumberReaders, SpokenDigitIsExact) {
    EXPECT_EQ(spoken_digit("oh"), '0');
    EXPECT_EQ(spoken_digit("o"), '0');
    EXPECT_EQ(spoken_digit("zero"), '0');
    EXPECT_EQ(spoken_digit("one"), '1');
    EXPECT_EQ(spoken_digit("nine"), '9');
    // Callers lower-case the text first, so the exact match costs them nothing.
    EXPECT_EQ(spoken_digit("Nine"), std::nullopt);
    // "ten" has a unit value but two digits, so it can't be a single character and ends a digit
    // run.
    EXPECT_EQ(spoken_digit("ten"), std::nullopt);
}

TEST(SpokenNumberReaders, GiveNothingBeyondThe128BitRange) {
    // 2^127 - 1 has 39 digits: 38 digit words read, 40 do not; 19 groups of "ninety nine" are 38
    // digits, 20 are too many.
    std::string digits = "one", groups = "ninety nine";
    // Counting starts at 1 because the string already holds one word, which makes 38 in the end.
    for (int count = 1; count < 38; ++count) digits += " one";
    for (int count = 1; count < 19; ++count) groups += " ninety nine";
    EXPECT_EQ(asText(words_to_number(digits)), std::string(38, '1'));
    // Two more words give 40 digits, too many whatever the digits are; 39 ones would still fit
    // below 2^127.
    EXPECT_EQ(words_to_number(digits + " one one"), std::nullopt);
    EXPECT_EQ(asText(words_to_number_aviation(groups)), std::string(38, '9'));
    EXPECT_EQ(words_to_number_aviation(groups + " ninety nine"), std::nullopt);
}

TEST(SpokenNumberReaders, Int64ReaderDropsValuesBeyond64Bits) {
    // The largest 64-bit value is a little over 9.22 quintillion, so nine fits and ten is read in
    // 128 bits but dropped on narrowing.
    EXPECT_EQ(words_to_int64("nine quintillion"), 9000000000000000000);
    EXPECT_EQ(words_to_int64("ten quintillion"), std::nullopt);
}

TEST(SpokenCardinalPass, WritesSpokenCardinalsAsDigits) {
    // This reader takes groups only when the first is at least 11 and none is below 10: "nineteen
    // eighty four" gives 19 and 84, so 1984, while "ten thirty" starts with 10 and stays words.
    expectAnswers([](std::string_view text) { return cardinal::parse(text, words_to_number_or_groups); },
                  {
                      {"twenty five", "25"},
                      {"minus three", "-3"},
                      {"negative twelve", "-12"},
                      {"minus", none},
                      {"zero", "zero"},
                      {"Zero", "Zero"},
                      {"minus zero", "-0"},
                      {"Twelve", "Twelve"},
                      {"TWELVE", "TWELVE"},
                      {"twelve", "12"},
                      {"Seven", "7"},
                      {"one thousand", "1000"},
                      {"nineteen eighty four", "1984"},
                      {"five apples", none},
                      // Beyond the table: trimming, a capital that is no name, signs that are no words.
                      {"  twenty five \n", "25"},
                      {"Twelve apples", none},
                      {"Minus Twelve", "-12"},
                      {"minuses three", none},
                      // Numbers side by side are read as digit groups or left as words, never
                      // summed.
                      {"twenty twenty", "2020"},
                      {"twenty twenty one", "2021"},
                      {"ten thirty", none},
                      {"five ten", none},
                      {"nineteen oh five", none},
                      {"eleven hundred thousand", "1100000"},
                      {"two thousand three thousand", none},
                      {"fifty and twenty ten", none},  // "and" joins numbers, never a year's groups
                  });
    // The sign is cut off before the reader is called, so "nine eleven" is read as 9 and 11 and
    // written "-911"; the year reader would refuse it for its first group. "Twelve" is returned
    // before any reader is asked, so it stays a word here too.
    expectAnswers([](std::string_view text) { return cardinal::parse(text, words_to_number_aviation); },
                  {
                      {"nineteen eighty four", "1984"},
                      {"twenty twenty", "2020"},
                      {"minus nine eleven", "-911"},
                      {"Twelve", "Twelve"},
                  });
}

}  // namespace
}  // namespace textnorm::itn::en

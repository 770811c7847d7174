/*
 * Table-driven checks of the say-as readings: each test lists rows of content, kind, optional
 * format and expected words, and one helper runs them all. Rows that come back unchanged matter as
 * much as the spoken ones, since they fix when a reading gives up and whether its fallback is
 * trimmed.
 */
#include "Velomir/TTS/FrontEnd/SayAsInterpreter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir {
namespace {

// One table row. An empty format stands for an element without a format attribute, not for an
// empty one.
struct Reading {
    std::string content;
    std::string kind;
    std::optional<std::string> format;
    std::string expected;
};

void expectReadings(const std::vector<Reading>& readings) {
    for (const auto& row : readings) {
        // The optional string is rebuilt as an optional view; the view stays valid because the row
        // outlives the call.
        const auto format = row.format ? std::optional<std::string_view>(*row.format) : std::nullopt;
        // The message names kind and content, since one assertion serves all the rows and its line
        // alone would not tell which one failed.
        EXPECT_EQ(SayAsInterpreter::interpret(row.content, row.kind, format), row.expected)
            << row.kind << " of '" << row.content << "'";
    }
}

TEST(SayAsInterpreter, NumbersReadAsCardinalsOrdinalsAndYears) {
    // The row "1-2" fails to parse because of its inner hyphen. The twenty-digit row exceeds 64
    // bits and comes back as digits, while the nineteen-digit one still parses and is written with
    // grouping commas. " many " loses its blanks, but " soon " keeps them under the year reading.
    expectReadings({
        {"1,234", "cardinal", {}, "one thousand two hundred thirty-four"},
        {"12.34", " Cardinal ", {}, "one thousand two hundred thirty-four"},
        {"\t-7 ", "number", {}, "minus seven"},
        {"1-2", "cardinal", {}, "1-2"},
        {" many ", "cardinal", {}, "many"},
        {"1000000000000000000", "cardinal", {}, "1,000,000,000,000,000,000"},
        {"99999999999999999999", "cardinal", {}, "99999999999999999999"},
        {"21", "ordinal", {}, "twenty-first"},
        {"30", "ordinal", {}, "thirtieth"},
        {"112", "ordinal", {}, "one hundred twelfth"},
        {"100", "ordinal", {}, "one hundredth"},
        {"0", "ordinal", {}, "zeroth"},
        {"3rd", "ordinal", {}, "third"},
        {"58", "ordinal", {}, "fifty-eighth"},
        {"2000", "year", {}, "two thousand"},
        {"2005", "year", {}, "two thousand five"},
        {"1905", "year", {}, "nineteen oh five"},
        {"1900", "year", {}, "nineteen hundred"},
        {"3000", "year", {}, "thirty hundred"},
        {"2024", "year", {}, "twenty twenty-four"},
        {"999", "year", {}, "nine hundred ninety-nine"},
        {"10000", "year", {}, "ten thousand"},
        {"AD 1984", "year", {}, "nineteen eighty-four"},
        {" soon ", "year", {}, " soon "},
    });
}

TEST(SayAsInterpreter, CharactersDigitsAndTelephoneNumbers) {
    // The blank in "a b" is itself a spelled character, hence three blanks. With no digit in it, a
    // text reads as empty for digits and telephone instead of coming back.
    expectReadings({
        {"ABC", "characters", {}, "A B C"},
        {"a b", "spell-out", {}, "a   b"},
        {"", "characters", {}, ""},
        {"4-1-1", "digits", {}, "four one one"},
        {"no digits", "digits", {}, ""},
        {"(555) 0123", "telephone", {}, "five five five zero one two three"},
        {"none", "telephone", {}, ""},
    });
}

TEST(SayAsInterpreter, DatesFollowTheirFormat) {
    // The same "3/15/2024" reads under the default and under the unknown format "weekly", yet
    // comes back under "DMY", where 15 would be the month. "3/15" has two numbers where the
    // default needs three.
    expectReadings({
        {"3/15/2024", "date", {}, "March fifteenth twenty twenty-four"},
        {"3/15/2024", "date", "DMY", "3/15/2024"},
        {"15.3.2024", "date", "dmy", "fifteenth March twenty twenty-four"},
        {"2024-03-15", "date", "ymd", "twenty twenty-four March fifteenth"},
        {"12/25", "date", "md", "December twenty-fifth"},
        {"25/12", "date", "dm", "twenty-fifth December"},
        {"1999", "date", "y", "nineteen ninety-nine"},
        {"7", "date", "m", "July"},
        {"2", "date", "d", "second"},
        {"3/15/2024", "date", "weekly", "March fifteenth twenty twenty-four"},
        {"3/15", "date", {}, "3/15"},
        {"13/1/2024", "date", {}, "13/1/2024"},
        {"someday", "date", {}, "someday"},
    });
}

TEST(SayAsInterpreter, TimesAreClockReadingsOrDurations) {
    // "01" parses to 1 and so takes the singular "second". The row of bare quote marks has no
    // digits, so neither part exists and the text is returned.
    expectReadings({
        {"3'45\"", "time", {}, "three minutes forty-five seconds"},
        {"1'01\"", "time", {}, "one minute one second"},
        {"0'30\"", "time", {}, "thirty seconds"},
        {"'\"", "time", {}, "'\""},
        {"10:00", "time", {}, "ten o'clock"},
        {"10:05", "time", {}, "ten oh five"},
        {"7:45", "time", {}, "seven forty-five"},
        {"3:45 PM", "time", {}, "3:45 PM"},
        {"noon", "time", {}, "noon"},
    });
}

TEST(SayAsInterpreter, FractionsAndMixedNumbers) {
    // Covers the special names for 2 and 4, the ordinal names with and without plural, and both
    // ways to write a mixed number. A zero denominator and letters come back as written.
    expectReadings({
        {"1/2", "fraction", {}, "one half"},
        {"3/2", "fraction", {}, "three halves"},
        {"1/4", "fraction", {}, "one quarter"},
        {"3/4", "fraction", {}, "three quarters"},
        {"2/3", "fraction", {}, "two thirds"},
        {"1/3", "fraction", {}, "one third"},
        {"1+1/2", "fraction", {}, "one and one half"},
        {"1 1/2", "fraction", {}, "one and one half"},
        {"1/0", "fraction", {}, "1/0"},
        {"a/b", "fraction", {}, "a/b"},
    });
}

TEST(SayAsInterpreter, AnUnknownKindGivesTheContentBackUntrimmed) {
    // The second row shows that an empty kind counts as unknown.
    expectReadings({{" 5 ", "currency", {}, " 5 "}, {" 5 ", "", {}, " 5 "}});
}

}  // namespace
}  // namespace velomir

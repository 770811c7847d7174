/*
 * Runs the date pass over spans paired with the text expected, or with none where it must leave
 * the span alone, and then calls the year and month readers directly. The direct calls are needed
 * because year_from_words reads words that the pass refuses when they stand alone.
 */
#include "TextNorm/itn/en/date.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

// Some rows hold the order of the forms in place: "march twenty twenty" must be a month and a
// year, "march twenty" a day, and "twenty twenty a d" an era although "twenty twenty" alone gives
// none.
TEST(SpokenDatePass, WritesSpokenDates) {
    expectAnswers(date::parse, {
        {"first quarter of twenty twenty", "Q1 2020"},
        {"fourth quarter of nineteen ninety nine", "Q4 1999"},
        {"first quarter of", none},
        {"nineteen eighty four b c", "1984BC"},
        {"five hundred b c", "500BC"},
        {"forty four b c", "44BC"},  // read whole, not as a century 40 and a year 4
        {"ten a d", "10AD"},
        {"nineties", "90s"},
        {"nineteen nineties", "1990s"},
        {"nineteen tens", "1910s"},
        {"twenty one twenties", "2120s"},
        {"the nineties", none},
        {"The Fifth of March", "5 March"},
        {"the fifth of march nineteen ninety", "5 march 1990"},
        {"the fifth of marching", none},
        {"March fifth", "March 5"},
        {"march twenty first twenty twenty", "march 21 2020"},
        {"march fifth nineteen ninety", "march 5 1990"},
        {"march twenty", "march 20"},
        {"march thirty two", none},
        {"february thirty first", "february 31"},
        {"march twenty twenty", "march 2020"},
        {"march", none},
        {"nineteen eighty four", "1984"},
        {"two thousand and five", "2005"},
        {"two thousand", "2000"},
        {"twenty oh five", "2005"},
        {"twenty ten", "2010"},
        {"twenty twenty", none},
        {"ten fifty", none},
        {"nineteen hundred", none},
        // Beyond the table: the other era spellings, a century and its year before an era, the
        // Nth of a month with the month written twice, and years after "one thousand".
        {"twenty twenty a d", "2020AD"},
        {"twenty one b c", "21BC"},
        {"nineteen oh five bc", "1905BC"},
        {"forty four ad", "44AD"},
        {"second quarter of nineteen ninety", "Q2 1990"},
        {"twenty twenties", "2020s"},
        {"the twenty first of march twenty twenty", "21 march 2020"},
        {"the First of MARCH", "1 MARCH"},
        {"the first of march and march", none},
        {"March nineteen ninety", "March 1990"},
        {"one thousand nine", "1009"},
        {"twenty twelve", "2012"},
        {"nineteen forty", "1940"},
        {"twenty twenty one", "2021"},
        {"nineteen o five", "1905"},
        {"march thirty twenty twenty", "march 30 2020"},
    });
}

// "twenty twenty" and "nineteen hundred" have values here and none in the pass above, as the check
// on the shape lies in bareYearForm, not in year_from_words.
TEST(YearFromWords, ReadsCenturiesThousandsAndWholeYears) {
    // An empty expected value means the words must give no year.
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"nineteen eighty four", 1984}, {"twenty twenty", 2020},   {"twenty ten", 2010},
        {"nineteen oh five", 1905},     {"nineteen o five", 1905}, {"two thousand and and five", 2005},
        {"two thousand twenty", 2020},  {"one thousand", 1000},    {"nineteen hundred", 1900},
        {"twenty", std::nullopt},       {"", std::nullopt},        {"nineteen oh", std::nullopt},
        {"nineteen oh apples", std::nullopt}, {"ten thousand", std::nullopt},
    };
    // The text is printed with a failure to name the row, and the loop goes on to the rest.
    for (const auto& c : cases) EXPECT_EQ(year_from_words(c.text), c.expected) << c.text;
    EXPECT_EQ(month_of_word("may"), "may");
    // Case is not folded here: the word must already be in lower case, as date::parse passes it.
    EXPECT_EQ(month_of_word("May"), std::nullopt);
    // Names are matched whole, so a shortened month is no month.
    EXPECT_EQ(month_of_word("sept"), std::nullopt);
}

}  // namespace
}  // namespace textnorm::itn::en

/*
 * Pins the wording of years and the shapes that the date pass takes or refuses. The first test
 * calls verbalize_year directly, including years that parse never passes on alone, such as 0 and
 * 12000. The second goes through parse, where an empty answer matters as much as a spoken one.
 */
#include "TextNorm/tn/en/date.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <vector>

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(VerbalizeYear, ReadsYearsAsYears) {
    // The values sit on both sides of each change of wording: 99 is a bare number and 800 takes
    // "hundred", 2000 to 2009 say "two thousand" while 2010 is "twenty ten", and 2100 returns to
    // "hundred".
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "zero"}, {7, "seven"}, {99, "ninety nine"}, {800, "eight hundred"}, {476, "four seventy six"},
        {905, "nine oh five"}, {1000, "one thousand"}, {1066, "ten sixty six"}, {1900, "nineteen hundred"},
        {1905, "nineteen oh five"}, {1990, "nineteen ninety"}, {2000, "two thousand"}, {2001, "two thousand one"},
        {2009, "two thousand nine"}, {2010, "twenty ten"}, {2021, "twenty twenty one"}, {2100, "twenty one hundred"},
        {12000, "twelve thousand"},
    };
    // Streams the year into the failure message, as the words alone would not show which row
    // failed.
    for (const auto& [year, words] : cases) EXPECT_EQ(date::verbalize_year(year), words) << year;
}

TEST(DatePass, ReadsDatesDecadesQuartersAndYears) {
    // Some rows differ by one detail only. "May 5 20" is refused because a date with a month name
    // needs a four-digit year, while "1/2/21" may have two digits. "5/Jan/2020" fails although
    // "5-Jan-2020" is read, since slashes are not turned into spaces. Round years such as "2000"
    // give nothing alone but are read as decades in "2000s".
    expectAnswers(date::parse, {
        // Month names
        {"May 5", "may fifth"},
        {"MAY 5", "may fifth"},
        {"5th May", "the fifth of may"},
        {"5 May", "the fifth of may"},
        {"Sept. 5", "september fifth"},
        {"May 1th", "may first"},
        {"May 5th, 2020", "may fifth, twenty twenty"},
        {"May 5 2020", "may fifth twenty twenty"},
        {"May 5 2020.", "may fifth twenty twenty"},
        {"5 May 2020", "the fifth of may twenty twenty"},
        {"5-Jan-2020", "the fifth of january twenty twenty"},
        {"the 5th May", "the fifth of may"},
        {"the 5 May 2020", "the fifth of may twenty twenty"},
        {"May 32", none},
        {"May 0", none},
        {"May 5 20", none},
        {"the May 5", none},
        {"5/Jan/2020", none},
        // Numbers
        {"1/2/2020", "january second twenty twenty"},
        {"12/13/2020", "december thirteenth twenty twenty"},
        {"13/2/2020", "the thirteenth of february twenty twenty"},
        {"1/2/05", "january second zero five"},
        {"1/2/21", "january second twenty one"},
        {"2020-01-05", "january fifth twenty twenty"},
        {"05.01.2020", "may first twenty twenty"},
        {"Jan/5/2020", "january fifth twenty twenty"},
        {"13/13/2020", none},
        {"32/1/2020", none},
        {"0/5/2020", none},
        {"1/2/321", none},
        {"2020-13-05", none},
        {"1/2/3/2020", none},
        // Decades
        {"1990s", "nineteen nineties"},
        {"1990 s", "nineteen nineties"},
        {"1900s", "nineteen hundreds"},
        {"2000s", "two thousands"},
        {"2010s", "twenty tens"},
        {"90s", "nineties"},
        {"'90s", "nineties"},
        {"10s", "tens"},
        {"00s", none},
        {"'s", none},
        {"1990's", none},
        {"1995s", none},
        {"0990s", none},
        // Quarters and eras
        {"1Q 2020", "the first quarter of twenty twenty"},
        {"2q20", "the second quarter of twenty"},
        {"Q1 2020", none},
        {"5Q 2020", none},
        {"1Q 202", none},
        {"44 B.C.", "forty four BC"},
        {"1066 ad", "ten sixty six AD"},
        {"2020 a.d.", "twenty twenty AD"},
        {"5 BCE", none},
        {"BC", none},
        // Plain years
        {"1995", "nineteen ninety five"},
        {"2005", "two thousand five"},
        {"2099", "twenty ninety nine"},
        {"1001", "ten oh one"},
        {"2000", none},
        {"1000", none},
        {"2100", none},
        {"1900", none},
        {"0999", none},
        {"20201", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en

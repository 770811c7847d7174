/*
 * Checks one table of values and texts twice over: once in the locale the process starts with, and
 * once for each national locale in a shared list. Both runs go through the same function, so a
 * locale that changed the point or grouped the digits would fail against the very texts that pass
 * without it.
 */
#include "Platform/Foundation/FixedDecimal.hpp"

#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace foundation {
namespace {

struct Case {
    double value;
    int digits;
    const char* text;
};

// Worked by hand from the binary values: 0.125 and 2.5 are exact ties and round to even; the
// double nearest 2.675 lies just below it.
constexpr Case kCases[] = {
    {1.5, 2, "1.50"},         {0.125, 2, "0.12"},          {2.675, 2, "2.67"},
    {2.5, 0, "2"},            {-0.0004, 3, "-0.000"},      {1234567.891, 1, "1234567.9"},
    {0.0, 1, "0.0"},          {-12.34567, 4, "-12.3457"},  {600.0 / 12.0, 0, "50"},
    {1e21, 0, "1000000000000000000000"},
};

void expectCases() {
    for (const Case& c : kCases) EXPECT_EQ(fixedDecimal(c.value, c.digits), c.text) << c.value << " to " << c.digits;
    EXPECT_EQ(fixedDecimal(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(fixedDecimal(-std::numeric_limits<double>::infinity(), 2), "-inf");
    EXPECT_EQ(fixedDecimal(std::nan(""), 2), "nan");
    // The largest double has 309 whole digits; the point and two fraction digits make the other 3.
    EXPECT_EQ(fixedDecimal(std::numeric_limits<double>::max(), 2).size(), 309u + 3u);
}

TEST(FixedDecimal, RoundsCorrectlyWithAPoint) { expectCases(); }

// The parameter is the name of the locale to run under.
class FixedDecimalUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(FixedDecimalUnderLocale, KeepsThePointAndNoGrouping) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    expectCases();
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, FixedDecimalUnderLocale,
                         ::testing::ValuesIn(testing::kNationalLocales), testing::localeTestName);

}  // namespace
}  // namespace foundation

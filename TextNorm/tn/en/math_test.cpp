/*
 * Checks two passes side by side: equations, which need an "=", and ranges, which also cover sums
 * without one, dimensions and "mid-" periods.
 */
#include "TextNorm/tn/en/math.hpp"
#include "TextNorm/tn/en/range.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// A lone "=" still reads, since the pass asks for no operands. "2+2" is refused here and left to
// the range pass.
TEST(MathPass, ReadsEquations) {
    expectAnswers(math::parse, {
        {"3*4=12", "three times four equals twelve"},
        {"10/2=5", "ten divided by two equals five"},
        {"-5=x", "minus five equals x"},
        {"x = 5", "x equals five"},
        {"x==y", "x equals equals y"},
        {"E=mc2", none},
        {"1.5+2=3.5", none},
        {"2+2", none},
        {"=", "equals"},
        {"99999999999999999999=1", none},
    });
}

// A plus needs a number on both sides, and "mid-" needs a year or decade after it.
TEST(RangePass, ReadsSumsDimensionsAndMidPeriods) {
    expectAnswers(range::parse, {
        {"2+3", "two plus three"},
        {"A++", none},
        {"+5", none},
        {"1920x1080", "one thousand nine hundred and twenty x one thousand eighty"},
        {"x-ray", none},
        {"mid-1990s", "mid nineteen nineties"},
        {"mid-2020", "mid twenty twenty"},
        {"mid-air", none},
    });
}

// A currency sign must stand on both ends. Plain "5-10" keeps its dash in the reading, while a
// unit or years turn the dash into "to".
TEST(RangePass, ReadsBothEndsOfARange) {
    expectAnswers(range::parse, {
        {"$5-$10", "five dollars to ten dollars"},
        {"$5-10", none},
        {"10:00-11:30", "ten o'clock to eleven thirty"},
        {"5-10 kg", "five to ten kilograms"},
        {"1980s-1990s", "nineteen eighties to nineteen nineties"},
        {"'80s-'90s", "eighties to nineties"},
        {"1990-95", "nineteen ninety to ninety five"},
        {"1990-2000", "nineteen ninety to two thousand"},
        {"2020-2021", "twenty twenty to twenty twenty one"},
        {"5-10", "five - ten"},
        {"-5", none},
        {"5-", none},
        {"a-b", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en

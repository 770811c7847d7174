#include "TextNorm/itn/en/fraction.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenFractionPass, WritesNumeratorAndDenominator) {
    expectAnswers(fraction::parse, {
        {"one half", "1/2"},
        {"two halves", "2/2"},
        {"three quarters", "3/4"},
        {"one quarter", "1/4"},
        {"two thirds", "2/3"},
        {"two third", none},
        {"one third", "1/3"},
        {"three hundredths", "3/100"},
        {"one hundredth", none},
        {"zero halves", none},
        {"half", none},
        {"a half", none},
        // A whole number and a fraction, but "and" after "hundred" goes on with the number.
        {"one and a half", "1 1/2"},
        {"three and two quarters", "3 2/4"},
        {"two and an eighth", "2 1/8"},
        {"one hundred and two thirds", "102/3"},
        {"three and two", none},
        {"one second", none},
        {"twenty five hundredths", "25/100"},
        // Beyond the table: plural forms of every kind, words that only look like denominators.
        {"five eighths", "5/8"},
        {"one halves", "1/2"},
        {"Three Quarters", "3/4"},
        {"two halfs", none},
        {"two firsts", none},
        {"seven billionths", "7/1000000000"},
        {"five sextillion thousandths", "5000000000000000000000/1000"},
        {"many thirds", none},
        // Denominators of more than one word: the numerator ends where one cardinal stops.
        {"thirty one thirty seconds", "31/32"},
        {"one two thousand seventh", "1/2007"},
        {"one one hundredth", "1/100"},
        {"twelve six hundred fortieths", "12/640"},
        {"one hundred twenty three four hundred fifty sixths", "123/456"},
        {"two hundred seconds", none},
        {"one thirty seconds", none},
        {"twenty two thirty seconds", "22/32"},
        {"twenty two seconds", none},
        {"three two thousand seventh", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en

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
        {"one and a half", "1/2"},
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
    });
}

}  // namespace
}  // namespace textnorm::itn::en

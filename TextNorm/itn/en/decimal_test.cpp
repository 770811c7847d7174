#include "TextNorm/itn/en/decimal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenDecimalPass, WritesSpokenDecimalsAndScaledNumbers) {
    expectAnswers(decimal::parse, {
        {"two point five", "2.5"},
        {"Two Point Five", "2.5"},
        {"zero point five", "0.5"},
        {"point five", ".5"},
        {"minus point oh five", "-.05"},
        {"negative three point one four", "-3.14"},
        {"three point one four one five nine", "3.14159"},
        {"two point twenty five", "2.25"},  // a tens and a unit word after the point are one group
        {"two point two five", "2.25"},
        {"two point five million", "2.5 million"},
        {"two point five Million", "2.5 Million"},
        {"five million", "5 million"},
        {"twelve thousand", "12 thousand"},
        {"point one trillion", ".1 trillion"},
        {"one hundred billion", "100 billion"},
        {"eleven hundred thousand", "1100000"},  // a count of a thousand or more said whole
        {"two million five hundred thousand", "2500000"},  // a larger scale inside the count
        {"three billion twenty million", "3020000000"},
        {"million", none},
        {"two point", none},
        {"two point five point six", none},
        {"five", none},
        {"minus five", none},
        {"fivemillion", "5 million"},
        // Beyond the table: numbers said whole after the point, a sign before a scaled decimal,
        // and a scale word on a number that is none.
        {"two point twenty", "2.20"},
        {"one point eleven", "1.11"},
        {"one point twenty five six", "1.256"},
        {"minus two point five Trillion", "-2.5 Trillion"},
        {"apples million", none},
        {"point", none},
        {"five sextillion thousand", "5000000000000000000000 thousand"},
    });
}

}  // namespace
}  // namespace textnorm::itn::en

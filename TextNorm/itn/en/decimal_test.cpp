#include "TextNorm/itn/en/decimal.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

TEST(SpokenDecimalPass, WritesSpokenDecimalsAndScaledNumbers) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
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
        {"one hundred billion", "100 billion"},
        {"million", std::nullopt},
        {"two point", std::nullopt},
        {"two point five point six", std::nullopt},
        {"five", std::nullopt},
        {"minus five", std::nullopt},
        {"fivemillion", "5 million"},
        // Beyond the table: numbers said whole after the point, a sign before a scaled decimal,
        // and a scale word on a number that is none.
        {"two point twenty", "2.20"},
        {"one point eleven", "1.11"},
        {"one point twenty five six", "1.256"},
        {"minus two point five Trillion", "-2.5 Trillion"},
        {"apples million", std::nullopt},
        {"point", std::nullopt},
        {"five sextillion thousand", "5000000000000000000000 thousand"},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal::parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textnorm::itn::en

#include "TextNorm/itn/en/fraction.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

TEST(SpokenFractionPass, WritesNumeratorAndDenominator) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one half", "1/2"},
        {"two halves", "2/2"},
        {"three quarters", "3/4"},
        {"one quarter", "1/4"},
        {"two thirds", "2/3"},
        {"two third", std::nullopt},
        {"one third", "1/3"},
        {"three hundredths", "3/100"},
        {"one hundredth", std::nullopt},
        {"zero halves", std::nullopt},
        {"half", std::nullopt},
        {"a half", std::nullopt},
        {"one and a half", "1/2"},
        {"one second", std::nullopt},
        {"twenty five hundredths", "25/100"},
        // Beyond the table: plural forms of every kind, words that only look like denominators.
        {"five eighths", "5/8"},
        {"one halves", "1/2"},
        {"Three Quarters", "3/4"},
        {"two halfs", std::nullopt},
        {"two firsts", std::nullopt},
        {"seven billionths", "7/1000000000"},
        {"five sextillion thousandths", "5000000000000000000000/1000"},
        {"many thirds", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fraction::parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textnorm::itn::en

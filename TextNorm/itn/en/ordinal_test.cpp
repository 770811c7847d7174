/*
 * Checks ordinal::parse on whole spoken texts and ordinal_suffix on bare numbers, negative ones
 * included.
 */
#include "TextNorm/itn/en/ordinal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

// The refusals come from different steps. "fifth street" fails on its last word, which is in no
// table; "the fifth" fails because "the" is no count; "five first" fails because 5 is not a round
// ten. "two thousand twenty first" passes, since 2020 is one.
TEST(SpokenOrdinalPass, WritesSpokenOrdinalsWithTheirSuffix) {
    expectAnswers(ordinal::parse, {
        {"first", "1st"},
        {"First", "1st"},
        {"second", "2nd"},
        {"third", "3rd"},
        {"eleventh", "11th"},
        {"twelfth", "12th"},
        {"thirteenth", "13th"},
        {"twenty first", "21st"},
        {"twenty second", "22nd"},
        {"thirty third", "33rd"},
        {"ten first", "11th"},
        {"one hundred and first", "101st"},
        {"one hundred twelfth", "112th"},
        {"two thousand twenty first", "2021st"},
        {"one thousandth", "1000th"},
        {"twenty eleventh", none},
        {"twenty twentieth", none},
        {"a hundredth", none},
        {"the fifth", none},
        {"fifth street", none},
        // Beyond the table: lone scale and tens ordinals, products, sums at round hundreds.
        {"zeroth", "0th"},
        {"hundredth", "100th"},
        {"two hundredth", "200th"},
        {"fifty five thousand two hundredth", "55200th"},  // the scale closes the number, not multiplies it
        {"five millionth", "5000000th"},
        {"one hundred twentieth", "120th"},
        {"one hundred eleventh", "111th"},
        {"five first", none},
        {"ten billion billionth", none},
        {"", none},
    });
}

TEST(OrdinalSuffix, FollowsTheLastTwoDigits) {
    // 111 and 113 show that the last two digits decide, not the whole number; -1 and -12 show that
    // the sign plays no part.
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "th"}, {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
        {21, "st"}, {102, "nd"}, {111, "th"}, {113, "th"}, {123, "rd"}, {-1, "st"}, {-12, "th"}};
    for (const auto& [n, suffix] : cases) EXPECT_EQ(ordinal_suffix(n), suffix) << n;
}

}  // namespace
}  // namespace textnorm::itn::en

/*
 * Pins the exact text numberDescription gives for doubles and floats, including whole, tiny, huge
 * and non-finite values.
 */
#include "Velomir/Foundation/NumberDescription.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

TEST(NumberDescription, ShortestRoundTripWithAFractionOrExponent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> rows[] = {
        {2.5, "2.5"}, {-1.0, "-1.0"}, {0.0, "0.0"}, {0.0001, "0.0001"}, {1e-5, "1e-05"},
        {0.07, "0.07"}, {1e16, "1e+16"}, {1000000.0, "1000000.0"}, {nan, "nan"},
        {inf, "inf"}, {-inf, "-inf"}, {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(numberDescription(value), text) << text;
    // A float must keep its own shortest digits: widened to double first, 0.6f would read
    // 0.6000000238418579.
    EXPECT_EQ(numberDescription(0.6f), "0.6");
    EXPECT_EQ(numberDescription(0.5f), "0.5");
}

}  // namespace
}  // namespace velomir

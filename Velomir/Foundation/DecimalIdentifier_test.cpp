/*
 * Runs parseTokenId over accepted and refused texts, with signs, leading zeros, blanks and stray
 * characters each in a row of their own.
 */
#include "Velomir/Foundation/DecimalIdentifier.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

// 9223372036854775808 is one past the maximum and is refused, not wrapped, while the same digits
// after "-" are the minimum and are read.
TEST(DecimalIdentifier, SignDigitsAndRange) {
    const std::optional<std::int64_t> none;
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } rows[] = {
        {"7", 7}, {"+7", 7}, {"-3", -3}, {"07", 7}, {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", none}, {"", none}, {"+", none}, {"-", none}, {"a1", none},
        {"1a", none}, {" 1", none}, {"+-1", none}, {"Speaker 7", none}, {"1.0", none},
    };
    for (const auto& row : rows) EXPECT_EQ(parseTokenId(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace velomir

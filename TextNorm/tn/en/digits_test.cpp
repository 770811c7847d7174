/*
 * Checks the integer readers at the exact ends of their ranges, where a wrapped value would
 * otherwise pass for a real one, and on text that is not purely digits.
 */
#include "TextNorm/tn/en/digits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace textnorm::tn::en {
namespace {

TEST(ParseUint128, ReadsEveryValueAndRefusesOverflow) {
    const std::string largest = "340282366920938463463374607431768211455";
    ASSERT_TRUE(parse_uint128(largest));
    // All 128 bits set is 2^128 - 1.
    EXPECT_TRUE(*parse_uint128(largest) == ~uint128{0});
    EXPECT_EQ(decimal_text(*parse_uint128(largest)), largest);
    EXPECT_EQ(decimal_text(*parse_uint128("000123")), "123");
    EXPECT_EQ(decimal_text(0), "0");
    // The first text is 2^128, one too many, and the second has a digit more. The last is a digit,
    // but not an ASCII one.
    for (const std::string refused : {"340282366920938463463374607431768211456", "3402823669209384634633746074317682114550",
                                      "", "+1", "-1", "1 ", "1,0", "١"})
        EXPECT_FALSE(parse_uint128(refused)) << refused;
}

TEST(ParseInt64, TakesOneSignAndTheWholeRange) {
    EXPECT_EQ(parse_int64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse_int64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_int64("+5"), 5);
    EXPECT_EQ(parse_int64("-007"), -7);
    // The first two are one step past each end of the range. The others have no digits, two signs,
    // a sign at the end, or more than 64 bits.
    for (const std::string refused : {"9223372036854775808", "-9223372036854775809", "", "-", "+", "+-5", "--5", "5-",
                                      "99999999999999999999"})
        EXPECT_FALSE(parse_int64(refused)) << refused;
}

TEST(ParseUint32, RefusesSignsAndOverflow) {
    // 4294967295 is 2^32 - 1, the largest value that fits.
    EXPECT_EQ(parse_uint32("4294967295"), 4294967295u);
    for (const std::string refused : {"4294967296", "+1", "", " 1"}) EXPECT_FALSE(parse_uint32(refused)) << refused;
}

}  // namespace
}  // namespace textnorm::tn::en

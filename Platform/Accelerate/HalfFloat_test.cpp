#include "Platform/Accelerate/HalfFloat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace accelerate {
namespace {

std::uint16_t bitsOf(Float16 value) {
    std::uint16_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(HalfFloat, RoundsToNearestEvenLikeThePortableLoop) {
    struct Case {
        float value;
        std::uint16_t bits;
    };
    const std::vector<Case> cases = {
        {1.0f, 0x3c00},         {-2.0f, 0xc000},        {65504.0f, 0x7bff},
        {65520.0f, 0x7c00},     // halfway to the next step past the largest: infinity
        {1.0f + 1.0f / 2048, 0x3c00},  // halfway between 1 and its successor: even
        {1.0f + 3.0f / 2048, 0x3c02},  // halfway, rounds up to even
        {5.960464477539063e-8f, 0x0001},  // the smallest subnormal
        {2.0e-8f, 0x0000},      {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    std::vector<float> source;
    for (const auto& c : cases) source.push_back(c.value);
    std::vector<Float16> fast(source.size()), portable(source.size());
    convertFloatToHalf(source, fast);
    detail::floatToHalf(source.data(), portable.data(), source.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(bitsOf(fast[i]), cases[i].bits) << cases[i].value;
        EXPECT_EQ(bitsOf(portable[i]), cases[i].bits) << cases[i].value;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Float16 half;
    convertFloatToHalf({&nan, 1}, {&half, 1});
    EXPECT_TRUE(std::isnan(static_cast<float>(half)));
}

TEST(HalfFloat, EveryHalfWidensExactly) {
    std::vector<Float16> all(65536);
    for (std::uint32_t bits = 0; bits < 65536; ++bits) {
        const auto b = static_cast<std::uint16_t>(bits);
        std::memcpy(&all[bits], &b, sizeof b);
    }
    std::vector<float> fast(all.size()), portable(all.size());
    convertHalfToFloat(all, fast);
    detail::halfToFloat(all.data(), portable.data(), all.size());
    std::vector<Float16> back(all.size());
    convertFloatToHalf(fast, back);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::isnan(portable[i])) {
            ASSERT_TRUE(std::isnan(fast[i])) << i;
            continue;
        }
        ASSERT_EQ(fast[i], portable[i]) << i;
        ASSERT_EQ(bitsOf(back[i]), i) << i;  // the round trip is exact
    }
    // Only as many as the shorter span holds.
    std::vector<float> two(2, -1.0f);
    convertHalfToFloat(std::span(all).first(1), two);
    EXPECT_EQ(two[1], -1.0f);
}

}  // namespace
}  // namespace accelerate

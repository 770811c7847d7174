/*
 * Checks the generator against fixed outputs, and its two conversions against the raw outputs of a
 * twin with the same seed.
 */
#include "Velomir/Foundation/SplitMix64.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// The published SplitMix64 sequence from seed 0 and from seed 1234567.
TEST(SplitMix64, FollowsThePublishedSequence) {
    SplitMix64 zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(zero.next(), 0x06C45D188009454Full);
    EXPECT_EQ(zero.next(), 0xF88BB8A8724C81ECull);
    // Mixing works on a copy, so four draws leave exactly four increments in the state, modulo
    // 2^64.
    EXPECT_EQ(zero.state, 4 * SplitMix64::increment);

    SplitMix64 other(1234567);
    EXPECT_EQ(other.next(), 6457827717110365317ull);
    EXPECT_EQ(other.next(), 3203168211198807973ull);
    EXPECT_EQ(other.next(), 9817491932198370423ull);
}

TEST(SplitMix64, ConversionsKeepTheOutputsTopBits) {
    SplitMix64 a(99), b(99);
    const auto first = b.next();
    EXPECT_EQ(a.nextUniform53(), static_cast<double>(first >> 11) / 9007199254740992.0);
    const auto second = b.next();
    EXPECT_EQ(a.nextTop24(), second >> 40);
    // Equal states show that each conversion consumed one output, as the plain draws of the twin
    // did.
    EXPECT_EQ(a, b);

    SplitMix64 many(7);
    for (int i = 0; i < 1000; ++i) {
        const double u = many.nextUniform53();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

}  // namespace
}  // namespace velomir

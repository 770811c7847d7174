/*
 * Pins the noise sequence to known numbers, to the generator state it leaves behind, and to the
 * edge case of a zero uniform.
 */
#include "Velomir/TTS/SynthesisNoiseSource.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velomir {
namespace {

TEST(SynthesisNoiseSource, SeedZeroIsTheFixedStateAndItsFirstValueIsKnown) {
    SynthesisNoiseSource zero(0), fixed(SynthesisNoiseSource::zeroSeedState), other(1);
    EXPECT_EQ(zero.gaussian(64), fixed.gaussian(64));
    EXPECT_NE(SynthesisNoiseSource(0).gaussian(4), other.gaussian(4));

    SplitMix64 uniforms(SynthesisNoiseSource::zeroSeedState);
    EXPECT_NEAR(uniforms.nextUniform53(), 0.0526974, 1e-6);
    EXPECT_NEAR(uniforms.nextUniform53(), 0.2856137, 1e-6);
    SynthesisNoiseSource source(0);
    // With the two uniforms above: sqrt(-2 ln 0.0526974) is about 2.4262, cos(2π * 0.2856137)
    // about -0.2219, and their product about -0.5384.
    EXPECT_NEAR(source.nextGaussian(), -0.53838, 1e-5);
    // Two draws per value, the sine half never used.
    EXPECT_EQ(source.state(), SynthesisNoiseSource::zeroSeedState + 2 * SplitMix64::increment);
}

TEST(SynthesisNoiseSource, AZeroUniformIsRaisedToTheSmallestNormalDouble) {
    // The state before 0 - increment draws a mixed value of 0, so the first uniform is 0.
    SynthesisNoiseSource source(0 - SplitMix64::increment);
    // The source's first draw moves its state to 0, so a generator started at 0 yields the
    // source's second uniform.
    SplitMix64 second(0);
    const double u2 = second.nextUniform53();
    // About 37.64, the largest radius the raised uniform allows.
    const double radius = std::sqrt(-2.0 * std::log(std::numeric_limits<double>::min()));
    const float value = source.nextGaussian();
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(value, static_cast<float>(radius * std::cos(2.0 * std::numbers::pi * u2)));
}

}  // namespace
}  // namespace velomir

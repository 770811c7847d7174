#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace velomir {
namespace {

constexpr float belowTwoPi = PairedGaussianNoise::angleFactorBelowTwoPi;
constexpr float nearestTwoPi = PairedGaussianNoise::angleFactorNearestTwoPi;

TEST(PairedGaussianNoise, PairsFollowTheSingleFormulaWithTheSineKeptAsSpare) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(belowTwoPi), 0x40C90FDAu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(nearestTwoPi), 0x40C90FDBu);
    // Worked out apart from this code, from the published SplitMix64 outputs in single precision:
    // r cos θ, r sin θ of the first pair, then of the second.
    const struct {
        std::uint64_t seed;
        float factor;
        std::vector<float> values;
    } cases[] = {
        {0, belowTwoPi, {1.27863348f, 0.214341f, 0.190824017f, 0.150621653f}},
        {7, belowTwoPi, {1.36499226f, 0.144521281f, -0.396523893f, -0.227596328f}},
        {0, nearestTwoPi, {1.27863348f, 0.214341015f, 0.190824017f, 0.150621668f}},
        {1, nearestTwoPi, {-0.0282492656f, -1.06561768f, -0.227919534f, 0.08309412f}},
        {7, nearestTwoPi, {1.36499214f, 0.144521296f, -0.396523833f, -0.227596417f}},
        {42, nearestTwoPi, {0.414719522f, 0.652681291f, -0.891886234f, 1.32683349f}},
    };
    // Exact: the factor one float step lower already moves most of these values.
    for (const auto& row : cases) {
        PairedGaussianNoise noise(row.seed, row.factor);
        EXPECT_EQ(noise.values(4), row.values) << row.seed << " " << row.factor;
    }
}

TEST(PairedGaussianNoise, SeedZeroIsTheIncrementAndDrawsDoNotDependOnHowTheyAreAsked) {
    PairedGaussianNoise zero(0, belowTwoPi), increment(SplitMix64::increment, belowTwoPi), other(1, belowTwoPi);
    const auto values = zero.values(1001);
    EXPECT_EQ(values, increment.values(1001));
    EXPECT_NE(values, other.values(1001));
    PairedGaussianNoise oneByOne(0, belowTwoPi);
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(oneByOne.next(), values[i]) << i;
    // An odd count leaves the spare for the next draw.
    EXPECT_EQ(zero.next(), PairedGaussianNoise(0, belowTwoPi).values(1002).back());
}

}  // namespace
}  // namespace velomir

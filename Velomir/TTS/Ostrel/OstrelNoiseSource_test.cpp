// The Ostrel noise against values worked out by hand from the published SplitMix64 and
// Box-Muller (each step rounded to float), the zero seed's stand-in, and the spare's order.
#include "Velomir/TTS/Ostrel/OstrelNoiseSource.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

std::vector<float> draws(std::uint64_t seed, int count) {
    OstrelNoiseSource noise(seed);
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(noise.nextGaussian());
    return values;
}

TEST(OstrelNoiseSourceTest, DrawsCosineThenSineOfEachPair) {
    struct Case {
        std::uint64_t seed;
        std::vector<float> expected;
    };
    const std::vector<Case> cases{
        {1, {-0.028249266f, -1.0656177f, -0.22791953f, 0.08309412f}},
        {42, {0.41471952f, 0.65268129f, -0.89188623f, 1.3268335f}},
        {0, {1.2786335f, 0.21434101f, 0.19082402f, 0.15062167f}},
    };
    for (const auto& c : cases) {
        const auto values = draws(c.seed, 4);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 2e-6f) << "seed " << c.seed << " value " << i;
    }
    EXPECT_EQ(draws(0, 64), draws(0x9E3779B97F4A7C15ull, 64));
    EXPECT_EQ(draws(7, 64), draws(7, 64));
    EXPECT_NE(draws(7, 4), draws(8, 4));
}

}  // namespace
}  // namespace velomir

// The Ostrel noise against values worked out apart from the engine (the published SplitMix64
// and Box-Muller, each step rounded to float), the zero seed's stand-in, and the spare's order.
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
        {1, {-0.0282492656f, -1.06561768f, -0.227919534f, 0.08309412f}},
        {42, {0.414719522f, 0.652681291f, -0.891886234f, 1.32683349f}},
        {0, {1.27863348f, 0.214341015f, 0.190824017f, 0.150621668f}},
    };
    for (const auto& c : cases) {
        // Exact: 2π one float step lower already moves most of these values.
        EXPECT_EQ(draws(c.seed, 4), c.expected) << "seed " << c.seed;
    }
    EXPECT_EQ(draws(0, 64), draws(0x9E3779B97F4A7C15ull, 64));
    EXPECT_EQ(draws(7, 64), draws(7, 64));
    EXPECT_NE(draws(7, 4), draws(8, 4));
}

}  // namespace
}  // namespace velomir

#include "Velomir/Foundation/Audio/ZeroFrameFlags.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(ZeroFrameFlags, SilentWindowsOfTwentyFiveMilliseconds) {
    std::vector<float> samples(1000, 0.0f);
    samples[200] = 0.5f;   // frames 0 and 1 (windows [0, 400) and [160, 560))
    samples[900] = NAN;    // frames 4 and 5 ([640, 1040) and [800, 1200)) and counts as sound
    EXPECT_EQ(zeroFrameFlags(samples.data(), 1000, 8),
              (std::vector<bool>{false, false, true, true, false, false, true, true}));
    EXPECT_TRUE(zeroFrameFlags(samples.data(), 1000, 0).empty());
}

}  // namespace
}  // namespace velomir

#include "Velomir/Diarization/VectorNormalization.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

TEST(VectorNormalization, ScalesToUnitLengthWithAFloor) {
    EXPECT_EQ(l2Normalized(std::vector<float>{3, 4}), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(l2Normalized(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(l2Normalized({}).empty());
    const auto withNaN = l2Normalized(std::vector<float>{1, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_TRUE(std::isnan(withNaN[0]) && std::isnan(withNaN[1]));
    // Below the floor the scale is 1e12, so the result stays short of unit length.
    const auto tiny = l2Normalized(std::vector<float>{1e-20f});
    EXPECT_NEAR(tiny[0], 1e-8f, 1e-12f);
}

}  // namespace
}  // namespace velomir

#include "Platform/Wayland/OutputPlacement.hpp"

#include <gtest/gtest.h>

namespace waylanddesktop {
namespace {

// A 1920 × 1080 main output with a 1280 × 1024 one to its right, 100 px lower, and one above.
const std::vector<OutputArea> outputs = {
    {"DP-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 100, 1280, 1024}, {"HDMI-A-1", 0, -900, 1600, 900}};

TEST(OutputPlacement, AFrameGoesOnTheOutputHoldingItsCentreAtItsOffset) {
    struct Case {
        const char* what;
        appkit::Rect frame;
        size_t mainOutput;
        OutputPlacement expected;
    };
    const Case cases[] = {
        // y up from the main output's bottom: 40 above it is 1080 - 40 - 62 from its top.
        {"the bottom of the main output", {{810, 40}, {300, 62}}, 0, {0, 810, 978, 300, 62}},
        {"the right-hand output", {{2000, 80}, {300, 62}}, 0, {1, 80, 838, 300, 62}},
        {"the output above", {{100, 1500}, {420, 78}}, 0, {2, 100, 402, 420, 78}},
        {"straddling: where its centre is", {{1800, 500}, {300, 62}}, 0, {1, -120, 418, 300, 62}},
        {"off every output: the nearest", {{-500, 500}, {300, 62}}, 0, {0, -500, 518, 300, 62}},
        // Another main output moves the origin of y: its bottom is y = 0.
        {"measured from another main output", {{2000, 80}, {300, 62}}, 1, {1, 80, 882, 300, 62}},
    };
    for (const Case& c : cases) {
        const auto placed = placeFrame(c.frame, outputs, c.mainOutput);
        ASSERT_TRUE(placed) << c.what;
        EXPECT_EQ(*placed, c.expected) << c.what;
    }
    EXPECT_FALSE(placeFrame({{0, 0}, {300, 62}}, {}, 0)) << "no outputs, no place";
}

TEST(OutputPlacement, APointOnAnOutputComesBackInScreenCoordinatesAndTheMainOutputIsQtsPrimary) {
    EXPECT_EQ(screenPoint(outputs, 0, 0, 810, 978), (appkit::Point{810, 102}));
    EXPECT_EQ(screenPoint(outputs, 1, 0, 80, 838), (appkit::Point{2000, 142}));
    // A frame placed and its corner read back agree.
    const appkit::Rect frame{{2000, 80}, {300, 62}};
    const auto placed = placeFrame(frame, outputs, 0);
    EXPECT_EQ(screenPoint(outputs, placed->output, 0, placed->left, placed->top + placed->height), frame.origin);
    EXPECT_EQ(mainOutputIndex(outputs, "DP-2"), 1u);
    EXPECT_EQ(mainOutputIndex(outputs, ":99.0"), 0u) << "an unknown name: the first";
}

}  // namespace
}  // namespace waylanddesktop

/*
 * Runs the bar position self-test under gtest, then probes spots, screen keys and hint words
 * directly. The output is captured before the checks run, so a failing assertion can print what
 * they wrote. One self-test line is matched word for word, so renaming that check or changing its
 * prefix breaks the first test.
 */
#include "Sources/Quendra/Bar/BarPlacement.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

const appkit::Rect kArea{{0, 25}, {1440, 900}};

TEST(BarPositionSelfTest, EveryCheckPasses) {
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(runBarPositionSelfTest()) << capture.text();
    EXPECT_EQ(capture.text().find("FAIL"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("ok   bar position: your spot: the same frame back next time\n"),
              std::string::npos);
}

TEST(BarPlacement, ASpotOpensWhereItWasDroppedAndPicksSnapAndCentre) {
    struct Row { appkit::Rect dropped; appkit::Rect area; };
    const Row rows[] = {
        {{{100, 371}, {520, 104}}, kArea},
        {{{-1700, 300}, {420, 62}}, {{-1920, 0}, {1920, 1055}}},
        {{{4, 29}, {520, 104}}, kArea},
    };
    for (const auto& row : rows) {
        // Takes each frame through spot() and back through openingFrame(). The third row, {4, 29}
        // at 520 × 104, becomes x (4 + 260) / 1440 = 0.1833 and y (133 - 25) / 900 = 0.12, and
        // must return to the same corner.
        BarSpot spot = BarPlacement::spot(row.dropped, row.area, "Screen");
        appkit::Rect opened = BarPlacement::openingFrame(row.dropped.size, row.area, BarPosition::top, spot);
        EXPECT_NEAR(opened.origin.x, row.dropped.origin.x, 1e-9);
        EXPECT_NEAR(opened.origin.y, row.dropped.origin.y, 1e-9);
    }
    // An area without width or height gives the middle, never a division by zero.
    BarSpot flat = BarPlacement::spot({{10, 10}, {520, 104}}, {{0, 0}, {0, 0}}, "");
    EXPECT_EQ(flat.x, 0.5);
    EXPECT_EQ(flat.y, 0.5);
}

TEST(BarPlacement, AScreenWithoutAUUIDHasNoKey) {
    EXPECT_EQ(BarPlacement::screenKey(appkit::Screen{}), std::nullopt);
    appkit::Screen named;
    named.displayUUID = "DELL/U2720Q/ABC123";
    EXPECT_EQ(BarPlacement::screenKey(named), "DELL/U2720Q/ABC123");
}

TEST(BarPositionHint, NamesEachScreenOnceInOrder) {
    EXPECT_EQ(barPositionHintText({"B", "", "A", "B"}, BarPosition::bottom),
              "Your spots on A, B and this screen. Other screens use Bottom.");
    EXPECT_EQ(barPositionHintText({""}, BarPosition::top), "Your spot on this screen. Other screens use Top.");
}

}  // namespace
}  // namespace quendra

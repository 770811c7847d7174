/*
 * Feeds placed a table of sizes and positions on one work area and compares exact rectangles, with
 * no widget or screen involved.
 */
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using WindowPlacement::kFrameRoom;
using WindowPlacement::placed;

TEST(WindowPlacementTest, AWindowStaysInsideTheWorkAreaAndIsCentredWithoutAPlaceOfItsOwn) {
    const QRect area(0, 27, 1920, 1053);  // a 1080-line screen under a 27-pixel top panel
    struct Case {
        const char* why;
        QSize wanted;
        std::optional<QPoint> at;
        QRect expected;
    };
    // The third window would end at 700 + 560 = 1260, below the area's end at 1080, so its
    // position is dropped. The last is cut from 1400 to 1053 - 40 = 1013 lines.
    const Case cases[] = {
        {"fits: centred below the frame's room", {640, 560}, std::nullopt,
         QRect(QPoint(640, 27 + kFrameRoom + (1053 - kFrameRoom - 560) / 2), QSize(640, 560))},
        {"fits where it stood: kept there", {640, 560}, QPoint(100, 200), QRect(100, 200, 640, 560)},
        {"partly below the screen where it stood: centred", {640, 560}, QPoint(100, 700),
         QRect(QPoint(640, 27 + kFrameRoom + (1053 - kFrameRoom - 560) / 2), QSize(640, 560))},
        {"taller than the area: as tall as the area", {640, 1400}, std::nullopt,
         QRect(640, 27 + kFrameRoom, 640, 1053 - kFrameRoom)},
    };
    for (const Case& c : cases) {
        const QRect frame = placed(area, c.wanted, c.at);
        EXPECT_EQ(frame, c.expected) << c.why;
        // Holds for every row, whatever rectangle the table expects.
        EXPECT_TRUE(area.contains(frame)) << c.why;
    }
}

}  // namespace
}  // namespace quendra

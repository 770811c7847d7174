/*
 * Checks the live corner's timing, its returned rectangles and its painted pixels on an offscreen
 * image. The fixture's manual clock is shared with the view, so a test moves the landing on by
 * advancing the clock. The draw helper clears the image first and paints one corner centred at
 * height 20, so nothing carries over from an earlier call within a test.
 */
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quendra {
namespace {

using YourSpeed::LiveCorner;
using Speed = LiveCorner::Speed;

class LiveCornerTest : public ::testing::Test {
protected:
    // Fonts and text painting in Qt need an application object, so there must be one before the
    // first draw.
    void SetUp() override { testing::offscreenQtApplication(); }
    appkit::Rect draw(const LiveCorner& corner) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        return view.drawLiveCorner(&painter, corner, 20);
    }
    foundation::ManualClock clock;
    // Declared after the clock, which it needs when built and goes on reading.
    OverlayView view{clock};
    QImage image{520, 104, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(LiveCornerTest, TheSpeedLandsWhenItReplacesTheCalibratingMark) {
    const LiveCorner calibrating{"12 words", Speed::calibrating(), SpeedUnit::words};
    const LiveCorner measured{"13 words", Speed::number(140), SpeedUnit::words};
    view.setCountLabel(calibrating);
    EXPECT_EQ(view.landedAt, std::nullopt);
    EXPECT_EQ(view.landingProgress(calibrating), 0);
    view.setCountLabel(measured);
    ASSERT_EQ(view.landedAt, clock.now());
    clock.advance(1.0 / 30);
    // A thirtieth of a second is about 0.095 of the landing; the easing turns that into about
    // 0.025.
    double early = view.landingProgress(measured);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 0.1);
    clock.advance(0.35 - 1.0 / 30);
    EXPECT_DOUBLE_EQ(view.landingProgress(measured), 1);

    view.reduceMotion = true;
    // Restarts the landing by hand; 0.1 s is then half of the 0.2 s that reduced motion takes.
    view.landedAt = clock.now();
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(view.landingProgress(measured), 0.5);  // straight, not eased
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(view.landingProgress(measured), 1);

    // A new number after a number, or a corner that starts with one, does not land again.
    auto landed = view.landedAt;
    clock.advance(1);
    view.setCountLabel(LiveCorner{"14 words", Speed::number(150), SpeedUnit::words});
    EXPECT_EQ(view.landedAt, landed);
    OverlayView fresh{clock};
    fresh.setCountLabel(measured);
    EXPECT_EQ(fresh.landedAt, std::nullopt);
    EXPECT_EQ(fresh.landingProgress(measured), 1);
    EXPECT_EQ(fresh.landingProgress(LiveCorner{"3 words", std::nullopt, SpeedUnit::words}), 1);
}

TEST_F(LiveCornerTest, AFourDigitNumberWidensTheSlotPastThreeEights) {
    auto left = [&](int perMinute) {
        return draw(LiveCorner{"40 words", Speed::number(perMinute), SpeedUnit::words}).minX();
    };
    const double rightEnd = view.size.width - 14;
    // Both fit the slot measured for 888, so the words begin at the same place.
    EXPECT_EQ(left(7), left(888));
    EXPECT_LT(left(8888), left(888));
    appkit::Rect calibrating = draw(LiveCorner{std::nullopt, Speed::calibrating(), SpeedUnit::words});
    appkit::Rect threeDigits = draw(LiveCorner{std::nullopt, Speed::number(123), SpeedUnit::words});
    EXPECT_EQ(calibrating, threeDigits);  // the slot is there before the number is
    EXPECT_DOUBLE_EQ(calibrating.maxX(), rightEnd);
    EXPECT_GE(rightEnd - calibrating.minX(), 24);
}

TEST_F(LiveCornerTest, CornerWithoutSpeedIsPlainRightAlignedText) {
    appkit::Rect words = draw(LiveCorner{"12 words", std::nullopt, SpeedUnit::words});
    EXPECT_DOUBLE_EQ(words.maxX(), view.size.width - 14);
    EXPECT_NEAR(words.minY() + words.size.height / 2, 20, 1e-9);
    // The number is the same, so the widths can differ only through the unit's text.
    appkit::Rect japanese = draw(LiveCorner{std::nullopt, Speed::number(300), SpeedUnit::japanese});
    appkit::Rect english = draw(LiveCorner{std::nullopt, Speed::number(300), SpeedUnit::words});
    EXPECT_NE(japanese.size.width, english.size.width);
}

TEST_F(LiveCornerTest, TheWaveShowsOnlyWhileCalibrating) {
    auto inkLeftOfUnit = [&](const LiveCorner& corner) {
        draw(corner);
        // Ends as the highest alpha in the area: the image starts clear, so 0 means nothing was
        // painted there.
        int alpha = 0;
        // The slot left of the unit: the wave's place, 24 pt wide.
        for (int y = 70; y < 104; ++y)
            for (int x = 420; x < 470; ++x) alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    // Holds the dashes at offset 0, so the result does not depend on the clock.
    view.reduceMotion = true;
    EXPECT_GT(inkLeftOfUnit(LiveCorner{std::nullopt, Speed::calibrating(), SpeedUnit::words}), 0);
    EXPECT_EQ(inkLeftOfUnit(LiveCorner{std::nullopt, std::nullopt, SpeedUnit::words}), 0);
}

}  // namespace
}  // namespace quendra

/*
 * Draws the bar's views into images or lays them out off screen, then checks pixels, sizes and
 * positions. The fixture sets up the Qt application before each test, since widgets can't exist
 * without one. Drawing also fills in results such as barsEnd and countRect, so a test has to draw
 * before it reads them. Button clicks are sent as made-up mouse events, with no window shown.
 */
#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/WordNoticeView.hpp"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace quendra {
namespace {

using Button = WordNotices::Button;

// The runs of bright pixels along the bottom row's middle (y 17 up from the bar's bottom).
std::vector<std::pair<int, int>> brightRuns(const QImage& image, int fromX, int toX) {
    std::vector<std::pair<int, int>> runs;
    const int y = image.height() - 17;
    for (int x = fromX; x < toX; ++x) {
        bool bright = qRed(image.pixel(x, y)) > 110;
        // A bright pixel opens a new run unless the last run ended just before it: bright pixels
        // at 15, 16 and 20 give {15, 16} and {20, 20}. toX itself is not looked at.
        if (bright && (runs.empty() || runs.back().second != x - 1)) runs.push_back({x, x});
        else if (bright) runs.back().second = x;
    }
    return runs;
}

class BarViewsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::offscreenQtApplication(); }
    // The image starts out black, so a pixel the view leaves alone reads as dark and can't be
    // counted as part of a bar.
    QImage drawn(OverlayView& view) {
        QImage image(int(view.size.width), int(view.size.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.draw(&painter);
        return image;
    }
    foundation::ManualClock clock;
};

TEST_F(BarViewsTest, ARecordingBarDrawsItsLevelBars) {
    OverlayView view{clock};
    view.size = {300, 62};
    view.micReady = true;
    QImage image = drawn(view);
    auto bars = brightRuns(image, 14, 286);
    ASSERT_EQ(bars.size(), 54u);
    EXPECT_NEAR(bars.front().first, 15.27, 1.0);  // slot (300 - 28) / 54, the bar centred in it
    EXPECT_DOUBLE_EQ(view.barsEnd, 300 - 14);

    view.bars.back() = 1;  // a full level is 22 pt high
    image = drawn(view);
    // One pixel in from the run's start avoids the blended edge of the bar.
    const int x = bars.back().first + 1;
    // A bar 22 high reaches 11 above the middle row, so the pixel 10 above it is bright. The
    // oldest bar, whose level wasn't changed, must still be dark at that height.
    EXPECT_GT(qRed(image.pixel(x, 62 - 17 - 10)), 110);
    EXPECT_LT(qRed(image.pixel(bars.front().first + 1, 62 - 17 - 10)), 60);
}

TEST_F(BarViewsTest, TheCornerTakesThePlaceOfTheNewestBars) {
    OverlayView view{clock};
    view.size = {420, 104};
    view.setCountLabel(YourSpeed::LiveCorner{"101 words", YourSpeed::LiveCorner::Speed::number(138), SpeedUnit::words});
    QImage image = drawn(view);
    // Stops the test here if drawing set no corner, since the lines below read the optional
    // without checking it.
    ASSERT_TRUE(view.countRect);
    const double slot = (420 - 28) / 54.0;
    // Counts the whole slots between x 14 and 10 pt before the corner; the cast drops a part slot.
    // With the corner at 200, 176 / 7.26 = 24.2 gives 24 bars, ending at 188.2.
    const int shown = int((view.countRect->minX() - 24) / slot);
    EXPECT_EQ(brightRuns(image, 14, int(view.countRect->minX()) - 4).size(), size_t(shown));
    EXPECT_DOUBLE_EQ(view.barsEnd, slot * shown + 14);
    EXPECT_LE(view.barsEnd + 4, view.countRect->minX());
    EXPECT_LE(view.countRect->maxX(), 420 - 13.5);
    // A corner at x 200 on a 420 bar leaves room for 24.
    EXPECT_EQ(int((200 - 24) / slot), 24);
}

TEST_F(BarViewsTest, UnderANoticeOnlyTheBodyHeadRowAndStatusAreDrawn) {
    OverlayView view{clock};
    view.size = {420, 104};
    view.liveRuns = {{PowerWords::PreviewRun::Kind::text, "words words words"}};
    view.phase = Overlay::Done{Overlay::Outcome::notice("Word added")};
    QWidget notice;
    view.clickable = &notice;
    QImage image = drawn(view);
    EXPECT_TRUE(brightRuns(image, 14, 406).empty());
    // Clearing the pointer is the only change between the two drawings, so the notice alone
    // accounts for the missing line.
    view.clickable = nullptr;
    EXPECT_FALSE(brightRuns(drawn(view), 14, 406).empty());  // a done bar's flat line
}

TEST_F(BarViewsTest, ALinkButtonHasNoChromeAndAReleaseOutsideDoesNothing) {
    int presses = 0;
    BarButton link("All shortcuts", BarButton::Style::link, std::nullopt, [&] { ++presses; });
    StyledText title = BarButton::titleText("All shortcuts", BarButton::Style::link);
    EXPECT_EQ(link.width(), int(std::ceil(BarPainting::lineWidth(nullptr, title))));
    EXPECT_EQ(link.height(), int(std::ceil(BarPainting::lineHeight(nullptr, title))));
    // Only DrawChildren is passed, so Qt doesn't paint the window background. The image stays
    // transparent except where the button itself paints, which makes alpha a test for chrome.
    auto rendered = [](QWidget& widget) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const int middle = link.height() / 2;
    EXPECT_EQ(qAlpha(rendered(link).pixel(1, middle)), 0);  // no chrome at the edge
    BarButton normal("Got it", BarButton::Style::normal, std::nullopt, nullptr);
    EXPECT_GT(qAlpha(rendered(normal).pixel(1, normal.height() / 2)), 0);

    BarButton paste("Paste anyway", BarButton::Style::primary, std::string("Ctrl+Alt+V"), [&] { ++presses; });
    EXPECT_EQ(paste.label(), "Paste anyway Ctrl+Alt+V");
    auto send = [](QWidget& target, QEvent::Type type, QPointF at) {
        // The fifth argument is the set of buttons held after the event: the left one during a
        // press, none after a release.
        QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    };
    send(paste, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(paste.isDown());
    // x -20 lies outside the button, so the release ends the press without running the action. The
    // later pair, both inside, brings the shared count to 1.
    send(paste, QEvent::MouseButtonRelease, {-20, 5});
    EXPECT_FALSE(paste.isDown());
    EXPECT_EQ(presses, 0);
    send(paste, QEvent::MouseButtonPress, {5, 5});
    send(paste, QEvent::MouseButtonRelease, {6, 6});
    EXPECT_EQ(presses, 1);
}

TEST_F(BarViewsTest, AWordNoticePutsUndoBesideAFittingBodyAndFlowsItsButtons) {
    WordNotices::Content content;
    content.body = {{WordNotices::Run::Style::text, "I added "}, {WordNotices::Run::Style::word, "Snaplens"}};
    content.inlineUndo = true;
    content.buttons = {Button::everyTime, Button::weekly, Button::never, Button::approveEach};
    content.defaultButton = Button::everyTime;
    std::vector<Button> pressed;
    WordNoticeView view(content, 392, [&](Button button) { pressed.push_back(button); });

    std::vector<BarButton*> buttons;
    NoticeText* body = nullptr;
    // children() lists the widgets in the order they were added, so index 0 is Undo and 1 to 4
    // follow content.buttons.
    for (QObject* child : view.children()) {
        if (auto* button = dynamic_cast<BarButton*>(child)) buttons.push_back(button);
        if (auto* text = dynamic_cast<NoticeText*>(child)) body = text;
    }
    ASSERT_EQ(buttons.size(), 5u);
    ASSERT_TRUE(body);
    BarButton* undo = buttons[0];
    EXPECT_EQ(undo->title(), "Undo");
    EXPECT_EQ(undo->style(), BarButton::Style::small);
    EXPECT_EQ(undo->x(), body->width() + 6);
    // Widget positions are whole pixels, so centring Undo on the body can be off by up to one.
    EXPECT_NEAR(undo->y() + undo->height() / 2.0, body->height() / 2.0, 1);
    // The choice named in defaultButton gets the primary style; the others stay normal.
    EXPECT_EQ(buttons[1]->style(), BarButton::Style::primary);
    EXPECT_EQ(buttons[2]->style(), BarButton::Style::normal);
    // "Let me approve each one" does not fit after the other three: a new row 6 pt down.
    EXPECT_EQ(buttons[4]->x(), 0);
    EXPECT_EQ(buttons[4]->y(), buttons[1]->y() + buttons[1]->height() + 6);
    EXPECT_EQ(view.height(), buttons[4]->y() + buttons[4]->height());

    WordNotices::Content plain;
    plain.body = {{WordNotices::Run::Style::dim, "Only a dim line"}};
    // There are no buttons in this content, so the null callback is never needed and the height is
    // that of the text alone.
    WordNoticeView bodyOnly(plain, 392, nullptr);
    EXPECT_EQ(bodyOnly.height(), int(NoticeText::heightFor(WordNoticeView::bodyText(plain.body), 392)));
    EXPECT_EQ(WordNoticeView::bodyText(plain.body).runs.front().style.color, BarColors::white.withAlpha(0.62));
}

}  // namespace
}  // namespace quendra

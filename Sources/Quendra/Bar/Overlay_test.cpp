/*
 * Drives one bar through recordings, outcomes, notices, drags and settings, and checks its frames,
 * the view's state and painted pixels. The tests share the fixture's `bar`, `loop`, `panels` and
 * `screen`; hides, fades and countdowns come due as `loop.advance` moves time, so the order of
 * advances and checks is part of each test. Pointer moves go through `panels.moveMouse` before the
 * grip or the bar is told of a drag. Frames have their origin at the bottom left, while image
 * pixels count from the top, hence the `62 - y` in the pixel checks.
 */
#include "Sources/Quendra/Bar/BarTestDesktop.hpp"
#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Bar/CancelledNoticeView.hpp"
#include "Sources/Quendra/Bar/GripPanel.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace quendra {
namespace {

// A left click on `widget`: its press and its release.
void clickOn(QWidget* widget) {
    // `sendEvent` delivers at once, so the button's action has run by the time this returns. The
    // held buttons are left on the press and none on the release, as Qt reports them.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

class OverlayTest : public ::testing::Test, protected testing::BarTestDesktop {
protected:
    appkit::Rect frame() const { return bar->panel().frame(); }
    // The button of that title on the notice the bar shows; none when there is none.
    BarButton* noticeButton(const std::string& title) const {
        // The notice hangs on the view only while it shows, so ask again after each change instead
        // of keeping the pointer.
        QWidget* notice = bar->view().clickable;
        if (!notice) return nullptr;
        // `children()` gives direct children only: a button nested in an inner widget would not be
        // found.
        for (QObject* child : notice->children())
            if (auto* button = dynamic_cast<BarButton*>(child); button && button->title() == title) return button;
        return nullptr;
    }
    // Must stay too wide for one line of the widest bar, or the wrapping test checks nothing.
    static constexpr const char* longError =
        "The operation couldn’t be completed. (NSURLErrorDomain error -1009: The Internet connection appears to be "
        "offline, and the reading voice could not be downloaded from cdn.quendra-app.com; try again when you are online.)";
};

TEST_F(OverlayTest, FinishWhileHiddenSchedulesNothing) {
    bar->finish(Overlay::Outcome{}, std::nullopt, std::nullopt);
    EXPECT_FALSE(bar->isVisible());
    // No timer at all may be left: delayed steps cannot be cancelled, so a stray hide could come
    // due during a later recording.
    EXPECT_EQ(loop.secondsToNextTimer(), std::nullopt);
}

TEST_F(OverlayTest, ANewRecordingSoonAfterAPasteKeepsTheBar) {
    record();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->panel().ignoresMouseEvents());
    // Centred across the screen: (1440 - 300) / 2 = 570.
    EXPECT_EQ(frame(), (appkit::Rect{{570, 85}, {300, 62}}));  // Bottom on the test screen
    bar->finish(Overlay::Outcome{}, std::nullopt, std::nullopt);
    // Only 0.5 s of the 0.9 s has passed, so the first paste's hide is still pending when the next
    // recording starts.
    loop.advance(0.5);
    record();
    loop.advance(1.0);  // past the paste's 0.9 s hide and its fade
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->view().phase, Overlay::Phase(Overlay::Recording{false}));
    bar->finish(Overlay::Outcome{}, std::nullopt, std::nullopt);
    // The 0.9 s hold, the 0.15 s fade and 0.05 s to spare. With no recording after it, the same
    // finish does hide the bar, which shows that the check above did not pass merely for want of a
    // hide.
    loop.advance(0.9 + 0.15 + 0.05);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(OverlayTest, ALongStatusWrapsAtTheWidestBar) {
    record();
    bar->finish(Overlay::Outcome::failed(longError), 2.2, std::nullopt);
    ASSERT_TRUE(bar->view().wrapStatus);
    // 560 is the widest bar and 28 its two side margins of 14. The height is rounded up because
    // the bar's frame grows by whole points.
    const double wrapped = std::ceil(BarPainting::wrappedHeight(
        nullptr, OverlayView::statusText(longError, BarColors::white), 560 - 28));
    EXPECT_GT(wrapped, 20);  // more than one line
    // The bar's plain 62, the wrapped text and 4 of spacing.
    EXPECT_EQ(frame().size, (appkit::Size{560, 62 + wrapped + 4}));
    EXPECT_EQ(frame().minY(), 85);  // the bottom edge kept
    appkit::Rect status = bar->view().statusSize();
    // The wrapped status must stay clear of the bar's lowest 30 points and must not run out over
    // its top.
    EXPECT_GE(status.minY(), 30);
    EXPECT_LE(status.maxY(), frame().size.height);

    // Width and wrapping belong to one outcome: the next recording with a short status has to
    // return to 300 on one line.
    record();
    bar->finish(Overlay::Outcome::notice("Listener paused"), 2.2, std::nullopt);
    EXPECT_EQ(frame().size.width, 300);
    EXPECT_FALSE(bar->view().wrapStatus);
}

// The microphone line is shown whole, whatever the fonts' widths: the bar grows to it, and past
// the widest bar the line wraps onto a second row; a short one keeps the bar's own size.
TEST_F(OverlayTest, TheBarShowsItsWholeMicrophoneLine) {
    const std::string shortLine = "USB mic · first in your order";
    const std::string longLine = "Built-in Audio Analog Stereo · your computer's default mic";
    const std::string tooLong = longLine + " (none in your order is connected)";
    // These four hold the premises of the table below: one line fits the plain bar, one needs a
    // wider bar, one is too wide for any. If the font's widths change, the test stops here instead
    // of checking the wrong case.
    ASSERT_LE(OverlayView::widthShowingMicLine(shortLine), 300);
    ASSERT_GT(OverlayView::widthShowingMicLine(longLine), 300);
    ASSERT_LE(OverlayView::widthShowingMicLine(longLine), 560);
    ASSERT_GT(OverlayView::widthShowingMicLine(tooLong), 560);
    // What a second row adds to the height, rounded up like the bar's frame.
    const double row = std::ceil(BarPainting::lineHeight(nullptr, OverlayView::micLineText(tooLong)));
    // A microphone line adds 16 to the plain 62, giving 78. Live text widens the bar to 420 before
    // any word has arrived. The long line sets the width itself, and the one past 560 stops there
    // and adds a row.
    const struct {
        std::string line;
        bool liveText;
        appkit::Size size;
    } rows[] = {
        {shortLine, false, {300, 78}},
        {shortLine, true, {420, 78}},
        {longLine, false, {OverlayView::widthShowingMicLine(longLine), 78}},
        {tooLong, false, {560, 78 + row}},
    };
    for (const auto& shown : rows) {
        // The bar is not hidden between rows, so each size must come from its own line and not
        // from what the row before left behind.
        bar->showRecording(std::nullopt, "Right Alt", shown.liveText, std::nullopt, shown.line, [] { return 0.0f; });
        EXPECT_EQ(frame().size, shown.size) << shown.line;
    }
    // The two rows hold the whole line at the widest bar's width for it.
    EXPECT_LE(BarPainting::wrappedHeight(nullptr, OverlayView::micLineText(tooLong), 560 - 14 - 7.5 - 5 - 14), 2 * row);
    bar->showLiveText("hello there", std::optional<PowerWords::Options>(PowerWords::Options{}));
    // Live text takes the bar from 62 to 104; the 16 of the microphone line and its second row
    // come on top, and the width stays at 560 instead of falling back to 420.
    EXPECT_EQ(frame().size, (appkit::Size{560, 104 + 16 + row})) << "the live text cut the line again";
}

TEST_F(OverlayTest, LiveTextGrowsABottomBarUpAndTopBarDown) {
    record(true);
    const appkit::Rect opened = frame();
    bar->showLiveText("", std::optional<PowerWords::Options>());
    EXPECT_EQ(frame(), opened);  // an empty text changes nothing
    bar->showLiveText("hello there", std::optional<PowerWords::Options>(PowerWords::Options{}));
    EXPECT_EQ(frame().size, (appkit::Size{420, 104}));
    // The bottom edge is the fixed one here, so the added height goes upwards.
    EXPECT_EQ(frame().minY(), opened.minY());

    // Takes effect with the next `record`, which places the bar anew.
    bar->barPosition = [] { return BarPosition::top; };
    record(true);
    const double top = frame().maxY();
    // The top bar opens 12 below the top of the visible screen, at 925.
    EXPECT_EQ(top, 925 - 12);
    bar->showLiveText("hello there", std::optional<PowerWords::Options>(PowerWords::Options{}));
    // Now the top edge is the fixed one and the bar grows down.
    EXPECT_EQ(frame().maxY(), top);
}

TEST_F(OverlayTest, TheCornerCountsTheWholeDictationAndCalibratesUnderThreeSeconds) {
    bar->showsWordCount = [] { return true; };
    bar->showsLiveSpeed = [] { return true; };
    record(true);
    // The clock answers with the seconds spoken so far. At 2 s, under the three-second limit, the
    // corner shows "~" in place of a number.
    bar->setSpeakingClock([] { return 2.0; });
    ASSERT_TRUE(bar->view().countLabel());
    EXPECT_EQ(bar->view().countLabel()->text(), "~ wpm");
    bar->showLiveText("one two three four five", std::optional<PowerWords::Options>(PowerWords::Options{}));
    EXPECT_EQ(bar->view().countLabel()->text(), "5 words · ~ wpm");
    // Past the limit the speed is the words over the time: 5 words in 4 s make 5 / 4 × 60 = 75
    // wpm.
    bar->setSpeakingClock([] { return 4.0; });
    loop.advance(1.0 / 30);  // the tick lands the speed
    EXPECT_EQ(bar->view().countLabel()->text(), "5 words · 75 wpm");
    EXPECT_TRUE(bar->view().landedAt);
    // A text given without options is a message, not dictation: it takes the corner away and
    // empties the tally, so "Cleared" is not counted as a word.
    bar->showLiveText("Cleared", std::optional<PowerWords::Options>());
    EXPECT_EQ(bar->view().countLabel(), std::nullopt);
    EXPECT_EQ(bar->wordTally, WordTally{});
}

TEST_F(OverlayTest, ALongLiveTextShowsItsTail) {
    record(true);
    std::string words;
    // Sixty words are more than the bar can show, so the start has to go.
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    bar->showLiveText(words, std::optional<PowerWords::Options>(PowerWords::Options{}));
    const std::string shown = bar->view().liveText();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the ellipsis.
    EXPECT_EQ(shown.rfind("…", 0), 0u);
    EXPECT_NE(shown.find("word59"), std::string::npos);
    EXPECT_EQ(shown.find("word0 "), std::string::npos);
}

TEST_F(OverlayTest, ADropPastTheEdgeSnapsSavesTheSpotAndShowsTheNote) {
    std::vector<std::pair<std::string, BarSpot>> saved;
    bar->saveBarSpot = [&](const std::string& key, const BarSpot& spot) { saved.emplace_back(key, spot); };
    record();
    EXPECT_TRUE(bar->grip().panel().isVisible());
    // The grip's small panel sits 9 in from the bar's left edge with its bottom 29 below the bar's
    // top: x 579 to 599, y 118 to 142. The pointer placed next, at (580, 140), is inside it.
    EXPECT_EQ(bar->grip().panel().frame(), (appkit::Rect{{570 + 9, 85 + 62 - 29}, {20, 24}}));
    panels.moveMouse({580, 140});
    bar->grip().view().press();
    EXPECT_TRUE(bar->view().gripDragging);
    panels.moveMouse({580 + 1000, 140 + 900});
    bar->grip().view().dragged();
    // The bar moves by the pointer's own distance, 570 + 1000 and 85 + 900, and may leave the
    // screen while the drag lasts; it is brought back on release.
    EXPECT_EQ(frame().origin, (appkit::Point{1570, 985}));
    EXPECT_EQ(bar->grip().panel().frame().origin, (appkit::Point{1570 + 9, 985 + 62 - 29}));  // it follows
    bar->grip().view().release();

    // Dropped beyond the top right corner, the bar lands 4 inside both edges of the visible
    // screen, at (1136, 859).
    EXPECT_EQ(frame(), (appkit::Rect{{1440 - 4 - 300, 925 - 4 - 62}, {300, 62}}));
    // The spot is saved once for the drop, not for every move.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, "UUID-A");
    EXPECT_EQ(saved[0].second.screenName, "Studio Display");
    // A saved spot must lead back to the very frame it was made from, and wins over the bottom
    // position passed beside it.
    EXPECT_EQ(BarPlacement::openingFrame({300, 62}, screen.visibleFrame, BarPosition::bottom, saved[0].second), frame());
    EXPECT_TRUE(bar->anchoredAtTop());
    ASSERT_TRUE(bar->movedNote());
    EXPECT_TRUE(bar->movedNote()->isVisible());
    EXPECT_EQ(bar->movedNote()->frame().maxY(), frame().minY() - 8);  // below the bar near the top
    // The note is still there at 2.5 s and gone at 2.61 s.
    loop.advance(2.5);
    EXPECT_TRUE(bar->movedNote()->isVisible());
    loop.advance(0.11);
    EXPECT_FALSE(bar->movedNote()->isVisible());
}

TEST_F(OverlayTest, NoDragWhileHidden) {
    int saves = 0;
    bar->saveBarSpot = [&](const std::string&, const BarSpot&) { ++saves; };
    // A hidden bar refuses the press, so the move and the release that follow have no drag to act
    // on and save nothing.
    bar->grip().view().press();
    panels.moveMouse({900, 900});
    bar->grip().view().dragged();
    bar->grip().view().release();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(bar->view().gripDragging);
}

TEST_F(OverlayTest, TheCancelledNoticeCountsDownAndGivesWayToANewRecording) {
    std::vector<CancelledNotice::Button> pressed;
    bar->showCancelled(std::nullopt, [&](CancelledNotice::Button button) { pressed.push_back(button); }, 4);
    EXPECT_FALSE(bar->panel().ignoresMouseEvents());
    EXPECT_EQ(bar->cancelledHeadline(), "Cancelled. Nothing was pasted.");
    EXPECT_EQ(bar->cancelledText(), std::nullopt);
    EXPECT_EQ(bar->cancelledLabels(), (std::vector<std::string>{"Paste anyway", "Copy", "closes in 4 s"}));
    auto frames = bar->cancelledFrames();
    // The frames exist only while the notice shows; the end of the test finds none.
    ASSERT_TRUE(frames);
    // The head row above the notice takes 43.
    EXPECT_EQ(frames->bar.size.height, frames->notice.size.height + 43);
    EXPECT_EQ(frames->bar.size.width, 420);
    loop.advance(3.1);
    // The time left is rounded up: 4 - 3.1 = 0.9 s reads as 1.
    EXPECT_EQ(bar->cancelledLabels().back(), "closes in 1 s");
    // Now 3.9 s in, with 0.1 s left.
    loop.advance(0.8);
    EXPECT_EQ(bar->cancelledLabels().back(), "closes in 1 s");  // never 0

    const double before = bar->panel().frame().size.height;
    // 480 letters without a space and some words after them: the new text must make the notice
    // taller while its countdown is running.
    bar->updateCancelledText(std::string(40 * 12, 'a') + " and more words to wrap onto many lines");
    EXPECT_GT(bar->panel().frame().size.height, before);
    EXPECT_EQ(bar->panel().frame().minY(), 85);  // a bottom bar grows upwards

    record();
    EXPECT_TRUE(bar->panel().ignoresMouseEvents());
    // The recording has already taken the notice's place, so there is nothing to close.
    EXPECT_FALSE(bar->closeCancelledNotice());
    // 3.1 + 0.8 + 0.2 = 4.1 s since the notice opened, just past its 4 s.
    loop.advance(0.2);  // the hold runs out: the new recording stays
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->cancelledText(), std::nullopt);
    EXPECT_EQ(bar->cancelledHeadline(), std::nullopt);
    EXPECT_TRUE(bar->cancelledLabels().empty());
    EXPECT_FALSE(bar->cancelledFrames());
}

TEST_F(OverlayTest, TheCancelledNoticeClosesAfterItsHold) {
    bar->showCancelled(std::string("kept words"), nullptr, 0.2);
    // Even a hold of 0.2 s is announced as a whole second.
    EXPECT_EQ(bar->cancelledLabels().back(), "closes in 1 s");
    EXPECT_EQ(bar->cancelledText(), "kept words");
    loop.advance(0.2);
    // The hold has closed the notice by itself, so closing it again reports false; the bar is
    // still fading and is gone after the next 0.2 s.
    EXPECT_FALSE(bar->closeCancelledNotice());
    loop.advance(0.2);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(OverlayTest, AWordNoticeButtonClosesTheBarBeforeItsActionRuns) {
    WordNotices::Content content = WordNotices::newWordsNotice(
        {WordNotices::Kind::first, {{"Kubernetes", "cooper netties", clock.now()}}});
    std::vector<std::string> seen;
    bar->showWordNotice(content, [&](WordNotices::Button button) {
        // The suffix records what `showsNotice()` answered at the moment the action ran, which
        // could not be told afterwards.
        seen.push_back(WordNotices::title(button) + (bar->showsNotice() ? " while shown" : ""));
    });
    EXPECT_FALSE(bar->panel().ignoresMouseEvents());
    EXPECT_EQ(bar->view().appName, "Dictionary");
    // A notice has no grip, so the bar cannot be dragged while it shows.
    EXPECT_FALSE(bar->grip().panel().isVisible());
    auto* notice = bar->view().clickable;
    ASSERT_TRUE(notice);
    EXPECT_EQ(frame().size, (appkit::Size{420, notice->height() + 43.0}));
    BarButton* seeWords = noticeButton("See my words");
    ASSERT_TRUE(seeWords);
    // Read before the click: closing the bar moves the generation on by one, which is how older
    // delayed steps learn that they are out of date.
    const int generation = bar->generation();
    clickOn(seeWords);
    EXPECT_EQ(seen, std::vector<std::string>{"See my words while shown"});
    EXPECT_EQ(bar->generation(), generation + 1);
    EXPECT_TRUE(bar->panel().ignoresMouseEvents());  // click-through at once
    loop.advance(0.2);
    EXPECT_FALSE(bar->isVisible());
}

// A text that was not typed: why, in the notice, and Copy, which closes the bar and copies; the
// bar takes clicks while it shows and hides after its time.
TEST_F(OverlayTest, ANotTypedNoticeCopiesOnItsButtonAndCloses) {
    int copies = 0;
    const std::string why = "Couldn't type into gedit: your keyboard layout has no key for \u201C\u0436\u201D. "
                            "The text is on the clipboard.";
    int closedAt = 0;  // the bar's generation when Copy ran
    bar->flashWithCopy(why, [&] {
        ++copies;
        closedAt = bar->generation();
    }, 8);
    // Taken after the notice is up, since showing it may change the generation too.
    const int generation = bar->generation();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->panel().ignoresMouseEvents());
    EXPECT_EQ(bar->view().appName, "Not typed");
    auto* notice = bar->view().clickable;
    ASSERT_TRUE(notice);
    EXPECT_EQ(frame().size, (appkit::Size{420, notice->height() + 43.0}));
    BarButton* copy = noticeButton("Copy");
    ASSERT_TRUE(copy);
    clickOn(copy);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(closedAt, generation + 1);  // the bar closed first
    EXPECT_TRUE(bar->panel().ignoresMouseEvents());
    loop.advance(0.2);
    EXPECT_FALSE(bar->isVisible());

    // Shown a second time and left alone: still up at 7.9 s of its 8, gone at 8.4 s once the fade
    // is over, and the copy count stays at 1 because running out of time must not copy.
    bar->flashWithCopy(why, [&] { ++copies; }, 8);
    loop.advance(7.9);
    EXPECT_TRUE(bar->showsOutcome());
    loop.advance(0.5);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(copies, 1);
}

TEST_F(OverlayTest, TheGripShowsHoverAndDragLooks) {
    record();
    GripView& grip = bar->grip().view();
    grip.enter();
    EXPECT_TRUE(bar->view().gripHot);
    EXPECT_EQ(grip.cursor().shape(), Qt::OpenHandCursor);
    grip.press();
    grip.leave();  // a drag that leaves the small panel keeps the closed hand
    EXPECT_EQ(grip.cursor().shape(), Qt::ClosedHandCursor);
    // Leaving ends the hover look even in the middle of a drag; only the cursor waits for the
    // release.
    EXPECT_FALSE(bar->view().gripHot);
    grip.release();
    // The pointer is already outside the grip, so the release goes to the arrow and not back to
    // the open hand.
    EXPECT_EQ(grip.cursor().shape(), Qt::ArrowCursor);

    OverlayView& view = bar->view();
    // The looks are set by hand because `drawGrip` reads them from the view; no panel or pointer
    // is involved.
    view.gripHot = view.gripDragging = true;
    QImage image(300, 62, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        view.drawGrip(&painter);
    }
    // A dot (white 0.8) at its lower-left (midX - 5, midY - 7.5) and the background (white 0.16).
    EXPECT_GT(qRed(image.pixel(19 - 5 + 1, 62 - (36 + 9 - 7.5) - 2)), 150);
    // The middle of the 20 × 24 grip: x 9 + 10 = 19, and 62 - 29 + 12 = 45 from the bottom. White
    // at 0.16 is about 41 of 255, with 12 allowed either way.
    EXPECT_NEAR(qRed(image.pixel(19, 62 - 45)), 0.16 * 255, 12);  // between the dot columns
}

TEST_F(OverlayTest, WithTheSettingsADropIsStoredAndReopensThere) {
    audiofixtures::TemporaryFolder folder;
    MemoryStore store;
    SideFiles sideFiles{folder.path()};
    Settings settings{store, sideFiles, [] { return false; }};
    settings.trackSpeed = true;
    settings.showSpeedOnBar = false;
    bar->readSettings(settings);
    EXPECT_FALSE(bar->showsLiveSpeed());
    settings.showSpeedOnBar = true;
    // The bar asks the settings on each call: a change made after `readSettings` shows without
    // reading them again.
    EXPECT_TRUE(bar->showsLiveSpeed());

    record();
    panels.moveMouse({580, 140});
    bar->dragBegan();
    panels.moveMouse({180, 440});
    bar->dragMoved();
    bar->dragEnded();
    // Whatever place the drop settled on is what the reopened bar must match.
    const appkit::Rect dropped = frame();
    ASSERT_EQ(settings.barSpots.get().count("UUID-A"), 1u);
    EXPECT_TRUE(store.contains("barSpots"));  // written to the user defaults
    bar->hide();
    // Lets the fade finish, so the next recording opens a hidden bar and has to find its place
    // from the stored spot.
    loop.advance(0.2);
    record();
    EXPECT_EQ(frame(), dropped);
}

TEST_F(OverlayTest, TheAppIconIsDrawnBesideTheGripUntilARecordingHasNone) {
    // `side` is the size the icon claims and `bytes` what it really holds, so the two can
    // disagree: 32 × 32 × 4 = 4096 bytes fill an icon, while 100 bytes are only 25 pixels of it.
    auto filled = [](int side, size_t bytes) {
        appkit::Image icon;
        icon.width = icon.height = side;
        for (size_t i = 0; i < bytes; ++i) icon.rgba.push_back(i % 4 == 1 || i % 4 == 3 ? 255 : 0);  // opaque green
        return icon;
    };
    struct Case {
        const char* what;
        std::optional<appkit::Image> icon;
        bool drawn;
    };
    const Case cases[] = {
        {"an icon of 32 px", filled(32, 32 * 32 * 4), true},
        {"an icon of 48 px", filled(48, 48 * 48 * 4), true},
        {"pixels short of the size", filled(32, 100), false},
        {"no icon", std::nullopt, false},
    };
    for (const auto& c : cases) {
        record();
        // Comes after `record`, which drops the icon of the recording before.
        bar->showAppIcon(c.icon);
        QImage image(300, 62, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            bar->view().draw(&painter);
        }
        // The icon's square: x 34 to 50 right of the grip, y 36 to 52 from the bottom.
        const QRgb middle = image.pixel(42, 62 - 44);
        // The red limit keeps white or grey from passing as the icon, since those are bright in
        // green too. On the black image a missing icon leaves the pixel dark.
        EXPECT_EQ(qGreen(middle) > 200 && qRed(middle) < 60, c.drawn) << c.what;
        bar->hide();
        loop.advance(0.2);
    }
    record();
    bar->showAppIcon(filled(32, 32 * 32 * 4));
    // Without an icon in place first, the last check would pass for nothing.
    ASSERT_TRUE(bar->view().appIcon);
    record();  // a new recording starts without the last one's icon
    EXPECT_FALSE(bar->view().appIcon);
}

TEST_F(OverlayTest, EveryRecordingMarksWhetherTheChosenMicrophoneIsBluetooth) {
    namespace T = coreaudio::Transport;
    audiofixtures::TemporaryFolder folder;
    MemoryStore store;
    SideFiles sideFiles{folder.path()};
    Settings settings{store, sideFiles, [] { return false; }};
    coreaudio::MemoryAudioHardware hardware{loop};
    // Two devices of each sort: classic and low-energy Bluetooth must both count, built-in and USB
    // must not.
    hardware.addDevice({"headset-uid", "Headset", T::bluetooth, 1});
    hardware.addDevice({"earbuds-uid", "Earbuds", T::bluetoothLE, 1});
    hardware.addDevice({"builtin-uid", "Built-in Microphone", T::builtIn, 1});
    hardware.addDevice({"usb-uid", "USB Microphone", T::usb, 1});
    // This is called on the class and not on an object, so a microphone remembered by an earlier
    // test could otherwise sway the "auto" choice.
    MicRouter::forgetLastDictationUID();
    bar->readMicrophone(settings, hardware, store);

    struct Case {
        const char* choice;
        std::optional<std::string> defaultInput;
        bool bluetooth;
    };
    // The default input matters only when the choice cannot be met: "usb-uid" is connected, so a
    // Bluetooth default beside it changes nothing, while "gone-uid" takes its answer from the
    // default.
    const Case cases[] = {
        {"headset-uid", "builtin-uid", true},
        {"earbuds-uid", "builtin-uid", true},
        {"usb-uid", "headset-uid", false},
        {"gone-uid", "headset-uid", true},    // a microphone that is gone: the default input answers
        {"gone-uid", "builtin-uid", false},
        {"", "earbuds-uid", true},            // the system default
        {"", std::nullopt, false},            // no default input either
        {"auto", "builtin-uid", true},        // headphones come first in the stored order
    };
    for (const auto& c : cases) {
        // Choice and default are set before `record`, because the mark is made when the recording
        // starts.
        settings.microphoneUID = c.choice;
        hardware.setDefaultInput(c.defaultInput);
        record();
        EXPECT_EQ(bar->view().bluetoothMic, c.bluetooth) << "choice " << c.choice;
        bar->hide();
        loop.advance(0.2);
    }
}

}  // namespace
}  // namespace quendra

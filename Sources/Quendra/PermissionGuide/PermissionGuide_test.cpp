/*
 * Drives the guide against an in-memory desktop. A test sets the window list and the grants, calls
 * show, and moves simulated time with desk.advance so that the guide's polling sees the change.
 * Results are read from the panel's frame, the model, the launched argument vectors and the log
 * lines. Window-list rectangles measure down from the screen's top and panel frames up from its
 * bottom, so expected heights are converted with the screen height of 1080.
 */
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"

namespace quendra {
namespace {

using appkit::Rect;

// The settings app's window as X11's list gives it: top-left origin on a 1920 × 1080 screen.
appkit::WindowListEntry settingsWindow(Rect bounds, std::string owner = "Gnome-control-center") {
    appkit::WindowListEntry entry;
    entry.number = 7;
    // The default owner is capitalised while SettingsApp's windowClass is not, so finding this
    // window depends on the comparison without case.
    entry.ownerName = std::move(owner);
    entry.bounds = bounds;
    return entry;
}

// Members are built in order and destroyed in reverse: grants takes its services from desk, and
// guide_ stands last so that the guide goes before everything it was handed.
class GuideFixture : public ::testing::Test {
protected:
    GuideFixture() {
        testing::offscreenQtApplication();
        // The visible frame ends 30 below the screen's top, which keeps limits taken from 1050
        // apart from conversions made with 1080.
        desk.application().setScreens({{"uuid", "Screen", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1050}}}});
        desk.workspace().installProgram("gnome-control-center");
        // An empty list can be read but holds no window; std::nullopt, used further down, stands
        // for having no list at all.
        desk.workspace().setOnScreenWindows(std::vector<appkit::WindowListEntry>{});
    }

    // A panel content 310 wide and 240 high, like the real one's.
    PermissionGuide& guide() {
        // Built on first use, so a test can arrange the desktop first; later calls return the same
        // guide. The QWidget made here needs the Qt application that the fixture's constructor has
        // set up.
        if (!guide_)
            guide_ = std::make_unique<PermissionGuide>(PermissionGuide::Services{
                desk.panels(), desk.workspace(), desk.application(), desk.dispatcher(), grants, "GNOME",
                [](GuideModel&, PermissionGuide&) {
                    auto content = std::make_unique<QWidget>();
                    content->setFixedSize(310, 240);
                    return content;
                }});
        return *guide_;
    }
    // The guide's log lines since the start.
    std::vector<std::string> guideLines() const {
        std::vector<std::string> lines;
        for (const auto& line : testing::appLogMessages())
            if (line.rfind("setup: ", 0) == 0) lines.push_back(line);
        return lines;
    }

    testing::TemporaryHome home;
    desktop::MemoryDesktop desk;
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    std::unique_ptr<PermissionGuide> guide_;
};

TEST_F(GuideFixture, StandsBesideTheSettingsWindowAndClosesThreeSecondsAfterTheGrant) {
    desk.accessibility().setTrusted(false);
    guide().show(SystemSettingsPane::accessibility);
    EXPECT_EQ(desk.workspace().launched().front(),
              (std::vector<std::string>{"gnome-control-center", "universal-access"}));
    ASSERT_NE(guide().panel(), nullptr);
    EXPECT_FALSE(guide().panel()->isVisible());  // the settings window is not up yet
    EXPECT_EQ(guide().model()->text().checkPrefix + " " + guide().model()->text().paneName,
              "Check Settings › Accessibility");

    // The window spans x 400 to 1200 and begins 100 below the screen's top. There is room on its
    // right, since 1200 + 12 + 310 = 1522 is under 1920, so the panel's left edge stands at 1212
    // and its top at 980 - 52 = 928.
    desk.workspace().setOnScreenWindows(std::vector{settingsWindow({{400, 100}, {800, 600}})});
    desk.advance(0.2);
    const Rect frame = guide().panel()->frame();
    EXPECT_TRUE(guide().panel()->isVisible());
    EXPECT_EQ(frame.minX(), 400 + 800 + 12);
    EXPECT_EQ(frame.maxY(), (1080 - 100) - 52);  // its top 52 below the window's top
    EXPECT_FALSE(guide().model()->listOnRight());

    desk.accessibility().setTrusted(true);
    desk.advance(0.2);
    EXPECT_TRUE(guide().model()->step().isDone());
    EXPECT_EQ(guideLines().back(), "setup: guide accessibility done notice");
    double closedAfter = 0;
    // The notice began in the step before, so the count starts from zero. Steps of 0.2 can see the
    // closing up to one step late, hence the range 3.0 to 3.2, with 1e-6 for the rounding of
    // repeated sums. The limit of 5 ends the loop if the guide stays open.
    while (guide().model() && closedAfter < 5) {
        desk.advance(0.2);
        closedAfter += 0.2;
    }
    EXPECT_EQ(guide().model(), nullptr);
    EXPECT_GE(closedAfter, 3.0 - 1e-6);
    EXPECT_LE(closedAfter, 3.2 + 1e-6);
    EXPECT_EQ(guideLines().back(), "setup: guide accessibility closed");
}

TEST_F(GuideFixture, GoesLeftWhenThereIsNoRoomAndStaysOnTheScreen) {
    desk.accessibility().setTrusted(false);
    guide().show(SystemSettingsPane::accessibility);
    // This window ends at 1900, and 1900 + 12 + 310 = 2222 goes past the screen's 1920. The panel
    // therefore takes the left side, its right edge at 1200 - 12 = 1188, and the window's list
    // lies to its right.
    desk.workspace().setOnScreenWindows(std::vector{settingsWindow({{1200, 10}, {700, 900}})});
    desk.advance(0.2);
    const Rect frame = guide().panel()->frame();
    EXPECT_EQ(frame.maxX(), 1200 - 12);
    EXPECT_TRUE(guide().model()->listOnRight());
    EXPECT_EQ(guide().model()->text().dragArrow, "");  // the accessibility bus has no list to drag into
    EXPECT_LE(frame.maxY(), 1050);  // not above the visible frame's top

    // Too small to be the settings window: hidden again, still polling.
    desk.workspace().setOnScreenWindows(std::vector{settingsWindow({{1200, 10}, {300, 900}})});
    desk.advance(0.2);
    EXPECT_FALSE(guide().panel()->isVisible());
    EXPECT_NE(guide().model(), nullptr);
}

// The panel has not been visible yet when the grant arrives, so the next poll ends the guide with
// nothing logged, neither the done line nor the closed line.
TEST_F(GuideFixture, AGrantBeforeTheWindowWasFoundClosesWithoutANotice) {
    desk.accessibility().setTrusted(false);
    guide().show(SystemSettingsPane::accessibility);
    desk.accessibility().setTrusted(true);
    desk.advance(0.2);
    EXPECT_EQ(guide().model(), nullptr);
    EXPECT_TRUE(guideLines().empty());
}

TEST_F(GuideFixture, AGrantedPaneOpensTheSettingsButNoPanelAndANewGuideReplacesTheOld) {
    desk.accessibility().setTrusted(true);
    guide().show(SystemSettingsPane::accessibility);
    EXPECT_EQ(desk.workspace().launched().size(), 1u);
    EXPECT_EQ(guide().model(), nullptr);
    EXPECT_TRUE(guideLines().empty());

    desk.accessibility().setTrusted(false);
    // An undecided microphone counts as not granted, so the second show puts up a guide instead of
    // only opening the settings.
    desk.audioHardware().setAuthorization(coreaudio::AuthorizationStatus::notDetermined);
    guide().show(SystemSettingsPane::accessibility);
    guide().show(SystemSettingsPane::microphone);
    ASSERT_NE(guide().model(), nullptr);
    EXPECT_EQ(guide().model()->pane(), SystemSettingsPane::microphone);
    EXPECT_EQ(desk.workspace().launched().back(), (std::vector<std::string>{"gnome-control-center", "sound"}));
    size_t shown = 0;
    // The desktop's list holds one reference to each panel it has made; a count above one means
    // that the guide still holds it too.
    for (const auto& panel : desk.panels().floatingPanels()) shown += panel.use_count() > 1 ? 1 : 0;
    EXPECT_EQ(shown, 1u);  // the first guide's panel is gone
}

TEST_F(GuideFixture, WithoutAWindowListOrASettingsAppThePanelStandsTopRight) {
    desk.workspace().setOnScreenWindows(std::nullopt);  // Wayland: no frames
    desk.accessibility().setTrusted(false);
    guide().show(SystemSettingsPane::accessibility);
    // What Linux needs, not the other platform's switch.
    const GuideText words = guide().model()->text();
    EXPECT_EQ(words.headline, "Let Quendra read the field you type in");
    EXPECT_NE(words.step1.find("at-spi2-core"), std::string::npos);
    EXPECT_NE(words.step2.find("toolkit-accessibility"), std::string::npos);
    EXPECT_EQ(words.joined().find("Mac"), std::string::npos) << words.joined();
    EXPECT_TRUE(guide().panel()->isVisible());
    // With no window to stand beside, the panel appears without waiting for a poll, 12 inside the
    // visible frame's top right corner: 1908 and 1038.
    EXPECT_EQ(guide().panel()->frame().maxX(), 1920 - 12);
    EXPECT_EQ(guide().panel()->frame().maxY(), 1050 - 12);
    EXPECT_TRUE(guide().placedOnce());
    // The panel has already been placed here, so the grant brings the notice, unlike a grant that
    // comes before the window was found.
    desk.accessibility().setTrusted(true);
    desk.advance(0.2);
    EXPECT_EQ(guideLines().back(), "setup: guide accessibility done notice");
}

// The request is logged at once, but the launch waits on simulated time, so nothing has started
// until a full second has been advanced.
TEST_F(GuideFixture, AskingPromptsLogsAndOpensTheSettingsASecondLater) {
    desk.accessibility().setTrusted(false);
    guide().askForAccessibility();
    EXPECT_EQ(guideLines(), (std::vector<std::string>{"setup: asked for accessibility"}));
    EXPECT_TRUE(desk.workspace().launched().empty());
    desk.advance(1.0);
    EXPECT_EQ(desk.workspace().launched().size(), 1u);
}

}  // namespace
}  // namespace quendra

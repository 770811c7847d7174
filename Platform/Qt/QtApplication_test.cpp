/*
 * Checks QtApplication against a real display: first the screen's conversion to bottom-left
 * coordinates, then one window followed from its listing to its closing. Each test makes its own
 * QtApplication and is skipped without a desktop.
 */
#include "Platform/Qt/QtApplication.hpp"

#include <QApplication>
#include <QWidget>
#include <any>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

// scripts/desktop-test runs Xvfb with one 1280 x 800 screen.
using testing::screenHeight;
using testing::screenWidth;

TEST(QtApplication, TheScreenIsXvfbsInBottomLeftCoordinates) {
    SKIP_WITHOUT_DESKTOP();
    QtApplication application;
    auto screens = application.screens();
    ASSERT_EQ(screens.size(), 1u);
    // The origin comes out as 800 - (0 + 800) = 0, as the main screen starts at the bottom.
    EXPECT_EQ(screens[0].frame, (appkit::Rect{{0, 0}, {screenWidth, screenHeight}}));
    EXPECT_FALSE(screens[0].displayUUID.empty());
    EXPECT_FALSE(screens[0].name.empty());
}

TEST(QtApplication, WindowsAreQtsTopLevelWidgetsAndClosingOneIsAnnounced) {
    SKIP_WITHOUT_DESKTOP();
    QtApplication application;
    std::vector<std::string> closed;
    auto token = application.notificationCenter().addObserver(
        appkit::windowWillCloseNotification, [&](const foundation::Notification& notification) {
            closed.push_back(std::any_cast<appkit::WindowInfo>(notification.userInfo.at(appkit::windowKey)).title);
        });
    auto* settings = new QWidget;
    // Qt deletes the widget once its close is accepted, so the test does not.
    settings->setAttribute(Qt::WA_DeleteOnClose);
    settings->setWindowTitle("Settings");
    settings->setGeometry(100, 200, 400, 300);  // top left at (100, 200), Qt's way
    settings->show();
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));

    std::optional<appkit::WindowInfo> found;
    for (const auto& window : application.windows())
        if (window.title == "Settings") found = window;
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->visible);
    EXPECT_TRUE(found->titled);
    EXPECT_FALSE(found->panel);
    // No window manager on Xvfb adds a frame: the bottom edge is 800 - (200 + 300) from the bottom.
    EXPECT_EQ(found->frame, (appkit::Rect{{100, 300}, {400, 300}}));
    const int64_t number = found->number;
    // Listing again finds the number stored on the widget. It is expected to be the highest given
    // so far, which puts it last in the sorted list.
    EXPECT_EQ(application.windows().back().number, number);  // numbers stay put

    // The notification is posted from within close(), so the result can be checked at once,
    // without waiting for events.
    application.closeWindow(number);
    EXPECT_EQ(closed, (std::vector<std::string>{"Settings"}));
}

}  // namespace
}  // namespace qtdesktop

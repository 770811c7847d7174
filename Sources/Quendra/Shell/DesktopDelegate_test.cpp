/*
 * Runs the delegate on an in-memory desktop and checks the tray item, the menu's actions, the log
 * and the handling of links. LaunchedDelegate performs a whole launch and quit in its constructor,
 * so the tests using it inspect what remains after the run has ended. Quitting through the menu
 * needs an application still running, so that test also builds a second desktop.
 */
#include "Sources/Quendra/Shell/DesktopDelegate.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

namespace quendra {
namespace {

std::string logText() {
    std::error_code error;
    // With the error_code overload a failing check does not throw; it reads as a missing log and
    // gives empty text.
    if (!std::filesystem::exists(appLogFile(), error)) return {};
    return foundation::readFileText(appLogFile());
}

struct LaunchedDelegate {
    // Declared first, so it is set up before the desktop and the delegate and torn down after
    // both.
    testing::TemporaryHome home;
    desktop::MemoryDesktop desktop;
    DesktopDelegate delegate{desktop.application(), desktop.statusBar(), desktop.panels(), desktop.processInfo()};

    // Valid only after the launch has made the tray item; before that, at(0) throws.
    desktop::MemoryStatusItem& item() { return *desktop.statusBar().items().at(0); }

    LaunchedDelegate() {
        desktop.application().setDelegate(&delegate);
        // Must be posted before run(), which returns only once the application terminates;
        // otherwise the constructor would hang.
        desktop.dispatcher().mainLoop().post([this] { desktop.application().terminate(std::nullopt); });
        desktop.application().run();  // launches, then the posted quit ends the run
    }
};

TEST(DesktopDelegate, LaunchPutsUpOneTrayItemWithTheStatusMenu) {
    LaunchedDelegate launched;
    ASSERT_EQ(launched.desktop.statusBar().items().size(), 1u);
    auto& item = launched.item();
    EXPECT_EQ(item.toolTip(), "Quendra");
    EXPECT_EQ(item.image(), *menuBarIcon(MenuBarIconStyle::idle, false));  // the idle glyph, a template
    EXPECT_EQ(item.shownTitles(),
              (std::vector<std::string>{"Quendra is running", "-", "About Quendra", "-", "Quit Quendra"}));
    EXPECT_FALSE(launched.delegate.trayMenu().statusLine->enabled);
    EXPECT_EQ(launched.delegate.trayMenu().menu->itemWithTitle("Quit Quendra")->keyEquivalent, "q");
    const std::string log = logText();
    EXPECT_NE(log.find("launched: Quendra 1.0 (100) on the desktop"), std::string::npos) << log;
    // The newline right after "quit" matters: a logged reason, as in "quit (reason)", would not
    // match, so this also checks that terminating with nullopt gives none.
    EXPECT_NE(log.find("] quit\n"), std::string::npos) << log;
    EXPECT_TRUE(launched.desktop.application().isTerminated());
}

TEST(DesktopDelegate, TheMenuShowsAboutWithTheBundleVersionsAndQuits) {
    LaunchedDelegate launched;
    auto& item = launched.item();
    ASSERT_TRUE(item.openMenu());
    EXPECT_FALSE(item.choose("Quendra is running"));  // the status line is not a choice
    ASSERT_TRUE(item.choose("About Quendra"));
    ASSERT_EQ(launched.desktop.panels().aboutPanelsShown().size(), 1u);
    EXPECT_EQ(launched.desktop.panels().aboutPanelsShown()[0].applicationVersion, "1.0");
    EXPECT_EQ(launched.desktop.panels().aboutPanelsShown()[0].version, "100");

    desktop::MemoryDesktop fresh;
    testing::TemporaryHome home;
    DesktopDelegate delegate(fresh.application(), fresh.statusBar(), fresh.panels(), fresh.processInfo());
    fresh.application().setDelegate(&delegate);
    // The task runs inside run(), after launching has put the tray item up, so at(0) finds it.
    // Capturing by reference is fine because these locals outlive the run.
    fresh.dispatcher().mainLoop().post([&] {
        auto& running = *fresh.statusBar().items().at(0);
        running.openMenu();
        running.choose("Quit Quendra");
    });
    fresh.application().run();  // ends only through the menu's Quit
    EXPECT_TRUE(fresh.application().isTerminated());
}

TEST(DesktopDelegate, LinksAreReadLoggedAndShownOnTheStatusLine) {
    LaunchedDelegate launched;
    // The order matters: the rejected link comes second, so finding the first link still on the
    // status line shows that a rejected one does not overwrite it.
    launched.desktop.application().openURLs({"quendra://toggle", "quendra://nothing"});
    EXPECT_EQ(launched.item().shownTitles().front(), "Received quendra://toggle; dictation is not available on Linux yet");
    const std::string log = logText();
    EXPECT_NE(log.find("link: quendra://toggle received"), std::string::npos) << log;
    EXPECT_NE(log.find("link: quendra://nothing is not a Quendra link command"), std::string::npos) << log;
}

}  // namespace
}  // namespace quendra

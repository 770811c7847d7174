#include "Platform/Qt/QtStatusBar.hpp"

#include <gtest/gtest.h>

namespace qtdesktop {
namespace {

// Where the minimized menu window is found again: GNOME has no window list, its window switcher
// and overview find it; the other desktops list their windows.
TEST(TrayNoticeTexts, TheMinimizedMenuNoticeNamesWhereEachDesktopFindsTheWindow) {
    struct Case {
        const char* desktop;
        const char* findsIt;
        const char* notSaid;
    };
    const Case cases[] = {
        {"GNOME", "Open it with Alt+Tab or from Activities.", "window list"},
        {"ubuntu:GNOME", "Open it with Alt+Tab or from Activities.", "window list"},
        {"KDE", "Open it from the window list.", "Activities"},
        {"XFCE", "Open it from the window list.", "Activities"},
    };
    for (const Case& c : cases) {
        const MenuWindowNotice notice = minimizedMenuNotice(c.desktop);
        // The title says what happened; the body's first sentence says where, so a notice cut
        // after its first line still tells it.
        EXPECT_EQ(notice.title, "Quendra's menu is in its minimized window") << c.desktop;
        EXPECT_EQ(notice.body.rfind(c.findsIt, 0), 0u) << c.desktop << ": " << notice.body;
        EXPECT_EQ(notice.body.find(c.notSaid), std::string::npos) << c.desktop << ": " << notice.body;
    }
}

// The log's advice for a desktop without a tray names that desktop's own tray, and names waybar
// only where no desktop says which.
TEST(TrayNoticeTexts, TheNoTrayAdviceNamesTheDesktopsOwnTray) {
    const struct {
        const char* desktop;
        const char* advice;
    } cases[] = {
        {"GNOME", "install and enable the AppIndicator extension"},
        {"KDE", "add the System Tray widget to a panel"},
        {"XFCE", "On Xfce, add the Status Tray Plugin to a panel."},
        {"sway", "On sway, start a tray that shows StatusNotifierItems (waybar's tray module, for one)."},
    };
    for (const auto& c : cases) EXPECT_NE(noTrayMessage(c.desktop).find(c.advice), std::string::npos) << c.desktop;
    EXPECT_EQ(noTrayMessage("XFCE").find("waybar"), std::string::npos);
}

}  // namespace
}  // namespace qtdesktop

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
        {"GNOME", "open it with Alt+Tab or from Activities.", "window list"},
        {"ubuntu:GNOME", "open it with Alt+Tab or from Activities.", "window list"},
        {"KDE", "open it from the window list. With the System Tray widget", "Activities"},
        {"XFCE", "open it from the window list.", "Activities"},
    };
    for (const Case& c : cases) {
        const std::string notice = minimizedMenuNotice(c.desktop);
        EXPECT_NE(notice.find(c.findsIt), std::string::npos) << c.desktop << ": " << notice;
        EXPECT_EQ(notice.find(c.notSaid), std::string::npos) << c.desktop << ": " << notice;
    }
}

}  // namespace
}  // namespace qtdesktop

#include "Platform/AppKit/MenuItemKey.hpp"

#include <gtest/gtest.h>

namespace appkit {
namespace {

// In the window every key is a shortcut; in the tray only a global one is, and the menu's own
// key is the letter it names in the title, a word's first letter before any other.
TEST(MenuItemKey, AKeyReadsAsAShortcutOrAnAccessKeyAsWhereItIsDrawnDeliversIt) {
    struct Case {
        const char* title;
        const char* key;
        bool global;
        MenuItemKey inWindow, inTray;
    };
    using namespace ModifierFlag;
    const Case cases[] = {
        {"Dictation History\u2026", "y", false, {"Ctrl+Y", {}}, {"", 16}},
        {"Dictionary Reload", "r", false, {"Ctrl+R", {}}, {"", 11}},  // "Reload", not "Dictiona-r-y"
        {"Speed 2x", "2", false, {"Ctrl+2", {}}, {"", 6}},
        {"Settings\u2026", ",", false, {"Ctrl+,", {}}, {"", {}}},   // no letter stands for it
        {"Zoom", "q", false, {"Ctrl+Q", {}}, {"", {}}},
        {"Paste Last Dictation", "v", true, {"Ctrl+Alt+V", {}}, {"Ctrl+Alt+V", {}}},
        {"About Quendra", "", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto item = MenuItem::make(c.title, {}, c.key);
        item->keyIsGlobal = c.global;
        if (c.global) item->keyEquivalentModifiers = control | option;
        EXPECT_EQ(menuItemKey(*item, MenuPlace::window), c.inWindow);
        EXPECT_EQ(menuItemKey(*item, MenuPlace::tray), c.inTray);
    }
}

}  // namespace
}  // namespace appkit

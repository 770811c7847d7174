#pragma once
// How a menu item's key reads where the menu is drawn, true to what the key does there. In a
// window of the application (the menu's rows in a window of their own) every key is a shortcut
// while that window is active, shown beside the title. A tray host draws the menu itself and
// delivers none of the menu's shortcuts: there a global key (MenuItem::keyIsGlobal) still shows
// as a shortcut, since it works from any app, and the menu's own key becomes the open menu's
// access key, its letter in the title pressed alone (the first letter of a word that is the key,
// else the first such letter); a key no letter of the title stands for ("Ctrl+,") is not shown.
#include <cstddef>
#include <optional>
#include <string>

#include "Platform/AppKit/Menu.hpp"

namespace appkit {

enum class MenuPlace { window, tray };

struct MenuItemKey {
    std::string shortcut;                    // "Ctrl+Y", shown beside the title; empty for none
    std::optional<std::size_t> accessKeyAt;  // the byte of the title that is the access key
    bool operator==(const MenuItemKey&) const = default;
};

MenuItemKey menuItemKey(const MenuItem& item, MenuPlace place);

}  // namespace appkit

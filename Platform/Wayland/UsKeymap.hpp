#pragma once
// The US keymap of xkbcommon, which our keyboard code reads key positions with: the virtual
// keyboard uploads it as its own keymap, and evdev's key codes (positions) are read as its
// keysyms. Private to this folder: it names xkbcommon's types.
#include <xkbcommon/xkbcommon.h>

namespace waylanddesktop {

class UsKeymap {
public:
    UsKeymap();
    ~UsKeymap();
    UsKeymap(const UsKeymap&) = delete;
    UsKeymap& operator=(const UsKeymap&) = delete;

    xkb_keymap* keymap() const { return keymap_; }
    // The keysym at a key's first level; 0 for none.
    xkb_keysym_t keysymAt(xkb_keycode_t key) const;

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
};

}  // namespace waylanddesktop

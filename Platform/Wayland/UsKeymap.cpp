#include "Platform/Wayland/UsKeymap.hpp"

namespace waylanddesktop {

UsKeymap::UsKeymap() {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    if (context_) keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

UsKeymap::~UsKeymap() {
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

xkb_keysym_t UsKeymap::keysymAt(xkb_keycode_t key) const {
    if (!keymap_) return 0;
    const xkb_keysym_t* syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap_, key, 0, 0, &syms) > 0 ? syms[0] : 0;
}

}  // namespace waylanddesktop

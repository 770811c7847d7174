#pragma once
// The keyboard layout the compositor gives its clients (wl_keyboard's keymap and its current
// group), read on our own connection, so that text typed as keysyms (the RemoteDesktop portal)
// is checked first against what the layout can produce: a compositor finds each keysym a key in
// its current layout and drops one that has none. The seat may have no keyboard until a device
// appears (a headless compositor has none until a remote-desktop session makes one); until then
// nothing is known. Private to this folder: it names libwayland's and xkbcommon's types.
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

namespace waylanddesktop {

class WaylandConnection;

// Whether some key of `keymap` gives `keysym` in layout `group`, at any level.
bool layoutProduces(xkb_keymap* keymap, xkb_layout_index_t group, xkb_keysym_t keysym);
// The keysym that types `character` (a Unicode code point); none for a control character.
std::optional<xkb_keysym_t> keysymOfCharacter(char32_t character);
// The first character of `text` (UTF-8) that `keymap`'s layout `group` cannot type, as UTF-8;
// none when it can type them all.
std::optional<std::string> firstUntypable(xkb_keymap* keymap, xkb_layout_index_t group, const std::string& text);

class SeatKeymap {
public:
    explicit SeatKeymap(std::shared_ptr<WaylandConnection> connection);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // As firstUntypable with the seat's layout; none also while no keymap is known.
    std::optional<std::string> firstUntypable(const std::string& text) const;
    bool known() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop

#pragma once
// The shortcuts that work from any app while Quendra runs, the one place their keys are written:
// wake-word listening on or off, and pasting the last dictation again. Every text that names one
// (the shortcut sheet, tips, notices, setup, the menu) takes it from here, in the shortcut
// notation ("Ctrl+Alt+W"). Key codes are the application's positional ones (X11KeyTable maps them).
//
// The listening key is W because the desktops' default bindings leave it free: with Control and
// Alt they take L (the lock screen of Xfce, Cinnamon, MATE and KDE Plasma), T (a terminal), D and
// F (Xfce, MATE), A (KWin), R and X (Klipper), Escape, Delete, End, Tab, the arrows and F1-F12
// (GNOME, Cinnamon), and none of them W or V.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/AppKit/Events.hpp"

namespace quendra::GlobalKeys {

struct Chord {
    int keyCode = 0;
    uint64_t modifiers = 0;
    std::string_view keyName;  // "W"
    std::string_view action;   // what the key does, as the log and the checks name it
    bool operator==(const Chord&) const = default;
};

inline constexpr Chord toggleListening{13, appkit::ModifierFlag::control | appkit::ModifierFlag::option, "W",
                                       "toggleListening"};
inline constexpr Chord pasteLast{9, appkit::ModifierFlag::control | appkit::ModifierFlag::option, "V", "pasteLast"};
inline constexpr std::array<Chord, 2> all{toggleListening, pasteLast};

// The keys as they are held (appkit::KeyText::held): "Ctrl+Alt+W".
std::string text(const Chord& chord);
// The key's name for a key code of one of the chords, "?" for any other.
std::string_view keyName(int keyCode);

}  // namespace quendra::GlobalKeys

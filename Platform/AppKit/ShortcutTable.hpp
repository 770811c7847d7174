#pragma once
// The one place where the design's Command shortcuts become Linux key chords, by the kind of the
// app in front: Command-V is Ctrl+V, Ctrl+Shift+V in the terminal emulators that paste the
// clipboard so (where Ctrl+V inserts the next key literally), and Shift+Insert in the xterm
// family, which pastes only the primary selection; Command-Z is Ctrl+Z (nothing in terminals,
// where Ctrl+Z would suspend the running program); Return stays.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/AppKit/Events.hpp"

namespace appkit {

namespace ChordModifier {  // X11 modifier mask bits
inline constexpr uint32_t shift = 1;
inline constexpr uint32_t control = 4;
inline constexpr uint32_t alt = 8;
}  // namespace ChordModifier

struct KeyChord {
    std::string keysym;  // X11 keysym name
    uint32_t modifiers = 0;
    bool operator==(const KeyChord&) const = default;
};

// What kind of app gets the keys: another app, a terminal that pastes the clipboard with
// Ctrl+Shift+V, or one of the xterm family, which pastes the primary selection with Shift+Insert.
enum class KeyTarget { application, terminal, primaryTerminal };

// The selection a paste chord of that target reads.
PasteSource pasteSource(KeyTarget target);

// The chord for a design key code with its modifier flags; none when the table has no row for it.
std::optional<KeyChord> linuxChord(uint16_t keyCode, uint64_t flags, KeyTarget target);

// The X11 keysym names of every key the table's chords press, keys before modifiers ("v",
// "Insert", "z", "Return", then "Control_L", "Shift_L", "Alt_L": the left keys the posters press
// for a modifier), each once: what a key poster releases at start, so that a run that ended
// inside a chord leaves no key of it down.
std::vector<std::string> chordKeysyms();

// The keysym name of the key a poster presses for each chord modifier, in the order it presses
// them: Control_L, Shift_L, Alt_L.
struct ModifierKeysym {
    uint32_t modifier;  // a ChordModifier bit
    const char* keysym;
};
const std::array<ModifierKeysym, 3>& modifierKeysyms();

// The held modifier (a ModifierFlag) that shortcuts of the chord's kind start with: Control for
// Ctrl+V and Ctrl+Shift+V (copy is Ctrl+C, Ctrl+Shift+C there), else Option for Alt, else Shift
// (Shift+Insert); 0 for a chord without modifiers.
uint64_t shortcutModifier(const KeyChord& chord);

// The kind of the application (desktop-file id or WM_CLASS, case ignored, ".desktop" dropped).
KeyTarget keyTargetOf(std::string_view applicationIdentifier);
// Whether it is a terminal emulator of either kind.
bool isTerminalApplication(std::string_view applicationIdentifier);
// Whether it is a desktop shell (the desktop itself, its panels): where it has the focus, no
// field takes text, and a paste there does something else (Plasma saves the clipboard as a file).
bool isDesktopShell(std::string_view applicationIdentifier);

}  // namespace appkit

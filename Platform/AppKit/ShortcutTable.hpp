#pragma once
// The one place where the design's Command shortcuts become Linux key chords: Command-V is
// Ctrl+V (Ctrl+Shift+V in terminals, where Ctrl+V inserts the next key literally), Command-Z is
// Ctrl+Z (nothing in terminals, where Ctrl+Z would suspend the running program), Return stays.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The chord for a design key code with its modifier flags, for a terminal or another app; none
// when the table has no row for it.
std::optional<KeyChord> linuxChord(uint16_t keyCode, uint64_t flags, bool terminal);

// Whether the application (desktop-file id or WM_CLASS, case ignored) is a terminal emulator.
bool isTerminalApplication(std::string_view applicationIdentifier);

}  // namespace appkit

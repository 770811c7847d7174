#pragma once
// Key combinations as a Linux user reads them, the one place they are written for display:
// modifiers by their keyboard labels (Ctrl, Alt, Shift, Super) joined by "+" in that order, then
// the key ("Ctrl+Alt+W"). The shortcuts the application posts (paste, undo) are shown as
// ShortcutTable posts them to the kind of app in front (Ctrl+V, Ctrl+Shift+V in a terminal),
// a menu's key as the menus bind it (Command and Control are both Ctrl), and keys held on the
// keyboard (a global shortcut, the dictation key, an event's flags) as they are pressed, the
// Command flag being the Super key there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/ShortcutTable.hpp"

namespace appkit::KeyText {

inline constexpr std::string_view ctrl = "Ctrl";
inline constexpr std::string_view alt = "Alt";
inline constexpr std::string_view shift = "Shift";
inline constexpr std::string_view super = "Super";

// The posted shortcuts as running texts name them, for texts written as constants; each equals
// `posted` for its row (the tests hold them to it).
inline constexpr std::string_view paste = "Ctrl+V";              // Command-V in an app
inline constexpr std::string_view terminalPaste = "Ctrl+Shift+V";  // Command-V in a terminal
inline constexpr std::string_view undo = "Ctrl+Z";               // Command-Z in an app
inline constexpr std::string_view selectAll = "Ctrl+A";          // the apps' own Select All

// The label of one modifier flag as a key held on the keyboard: Ctrl, Alt, Shift, Super, "fn";
// empty for anything else.
std::string_view heldModifier(uint64_t flag);

// A posted chord: "Ctrl+Shift+V", "Shift+Insert", "Return" (a letter's keysym upper-cased).
std::string chord(const KeyChord& chord);
// A shortcut of the design's key codes (Command-V, Command-Z, Return) as it is posted to that
// kind of app; none where nothing is posted there (Command-Z in a terminal).
std::optional<std::string> posted(uint16_t keyCode, uint64_t flags, KeyTarget target);
// The key that pastes the clipboard in the app with that identifier (desktop-file id or window
// class), as the paster posts it; none in the xterm family, whose paste key reads only the
// primary selection.
std::optional<std::string> clipboardPasteFor(std::string_view applicationIdentifier);

// A menu item's key equivalent as the menus bind it: "Ctrl+Q", "Ctrl+,", "Ctrl+Alt+V"; empty
// without a key.
std::string menuKey(std::string_view key, uint64_t flags);

// Keys held together: the flags' modifiers as `heldModifier` names them, then `key` when given
// ("Ctrl+Alt+W", "Ctrl+Shift+Super"); empty without either.
std::string held(uint64_t flags, std::string_view key = {});

}  // namespace appkit::KeyText

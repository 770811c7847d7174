#pragma once
// The other platform's words and Linux's in their place, for texts a user sees (never log keys,
// settings keys or file names): "this Mac" is "this computer", "macOS" names the system as
// "your system", "Finder" is the file manager ("Files"), the "Dock" the taskbar, the "menu bar"
// (or "menu-bar") the tray, a "MacBook" a laptop, and the desktop's settings app is named as the
// desktop found at start names it ("System Settings" on KDE Plasma, "Settings" on GNOME and the
// others). The texts are written in Linux's words; the table is what the self-test reads them
// against, and `onLinux` words the texts that name the settings app, which only the running
// desktop knows.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::PlatformWords {

struct Replacement {
    std::string_view otherPlatform, linux;
    bool operator==(const Replacement&) const = default;
};
// Longer phrases before the words they contain.
std::span<const Replacement> table();

// The desktop's settings app, from XDG_CURRENT_DESKTOP ("KDE" among its names: "System
// Settings"; anything else: "Settings").
std::string settingsApp();
std::string settingsAppFor(std::string_view currentDesktop);
// Where that app lists the shortcuts the desktop keeps for applications, down to Quendra's
// own: "System Settings › Shortcuts › Quendra" on KDE Plasma, "Settings › Apps › Quendra" on
// GNOME and the others.
std::string appShortcutsPlaceFor(std::string_view currentDesktop);

// `text` with every phrase of the table in Linux's words, and "System Settings" as the running
// desktop names it.
std::string onLinux(std::string_view text);

// The other platform's words left in `text`, as whole words ("Mac", "macOS", "Finder", "Dock",
// "menu bar"/"menu-bar", "MacBook", its key names "Right Option" and the like and its "Globe"
// key, its services (Spotlight, iCloud, Keychain and the like), its audio formats CAF and AIFC,
// and "System Settings" unless the desktop calls its app so), its settings app's ways that Linux
// lacks (an icon dragged into its list of apps, the − button under that list, a button that
// opens "the matching page"), a modifier tapped by a name without its side ("Tap Alt": the
// dictation key is one side's), and its key symbols (⌘ ⌥ ⌃ ⇧) anywhere, each once.
std::vector<std::string> otherPlatformWords(std::string_view text);
// The texts of `texts` that hold any, each with its words: "<text> [Mac, Finder]".
std::vector<std::string> textsWithOtherPlatformWords(const std::vector<std::string>& texts);

}  // namespace quendra::PlatformWords

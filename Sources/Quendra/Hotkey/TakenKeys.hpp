#pragma once
// The global keys another program of the session holds for itself (a desktop's own shortcut:
// the X server refuses a grab of them): the dictation key (a key or a modifier key on its own;
// a mouse button is never asked), the listening key and the paste-last key. The monitors still
// hear a taken key, but the other program acts on it as well (the lock screen's Ctrl+Alt+L
// would lock the screen), so the log and the General page say which keys are taken.
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace appkit {
class KeyboardEvents;
}

namespace quendra {

struct TakenKey {
    std::string key;   // "Ctrl+Alt+W", "F13", "Right Alt"
    std::string what;  // "wake word listening on or off"
    bool operator==(const TakenKey&) const = default;
};

// Asks the keyboard about each global key, in the order dictation key, listening, paste last.
// Empty when none is taken or the backend cannot tell.
std::vector<TakenKey> takenGlobalKeys(const appkit::KeyboardEvents& keyboard, const HotkeyChoice& hotkey);

// "hotkey: Ctrl+Alt+W (wake word listening on or off) is held by another program, which acts on it
// too: the X server refused to grab it"; none when nothing is taken.
std::optional<std::string> takenKeysLogLine(const std::vector<TakenKey>& taken);
// The General page's warning: which keys and what to do; none when nothing is taken.
std::optional<std::string> takenKeysNotice(const std::vector<TakenKey>& taken);

}  // namespace quendra

#pragma once
// The press state of the dictation key and the rules that turn one keyboard or mouse event into
// what the dictation controller does: press, release, cancel (another key typed while the key is
// held), Escape, toggling the wake listener and pasting the last dictation again (the keys of
// Settings/GlobalKeys). Pure: no clock and no desktop calls, only the event and its own fields.
#include <cstdint>

#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace quendra {

struct HotkeyMachine {
    enum class Action {
        press = 0,
        release = 1,
        cancel = 2,
        escape = 3,
        toggleListening = 4,
        cancelAndToggleListening = 5,
        pasteLast = 6,
        cancelAndPasteLast = 7,
        none = 8,
    };
    enum class EventKind { flagsChanged, keyDown, keyUp, mouse };
    // One event as the machine sees it: the key code (the button number for a mouse event), the
    // modifier flags, and whether a key down repeats or a mouse button went down.
    struct Input {
        EventKind kind = EventKind::keyDown;
        int64_t code = 0;
        uint64_t flags = 0;
        bool isRepeat = false;
        bool mouseDown = false;
    };

    HotkeyChoice choice;
    bool isDown = false;     // a press was reported and neither its release nor a cancel yet
    bool shiftHeld = false;  // Shift was seen with the key; cleared only by the next press

    Action handle(const Input& input);

private:
    Action flagsChanged(int64_t code, uint64_t flags);
    Action keyDown(int64_t code, uint64_t flags, bool isRepeat);
    Action keyUp(int64_t code, uint64_t flags);
    Action mouse(int64_t button, uint64_t flags, bool down);
    Action pressNow(uint64_t flags);
};

}  // namespace quendra

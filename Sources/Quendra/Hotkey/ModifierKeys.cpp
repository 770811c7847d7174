#include "Sources/Quendra/Hotkey/ModifierKeys.hpp"

#include "Platform/AppKit/Events.hpp"

namespace quendra {

bool modifierKeyIsDown(int64_t keyCode, uint64_t flags) {
    switch (keyCode) {
    case 54: return flags & 0x10;    // Right Super
    case 55: return flags & 0x08;    // Left Super
    case 56: return flags & 0x02;    // Left Shift
    case 57: return true;            // Caps Lock: no held state to read
    case 58: return flags & 0x20;    // Left Alt
    case 59: return flags & 0x01;    // Left Ctrl
    case 60: return flags & 0x04;    // Right Shift
    case 61: return flags & 0x40;    // Right Alt
    case 62: return flags & 0x2000;  // Right Ctrl
    case 63: return flags & appkit::ModifierFlag::function;
    default: return false;
    }
}

}  // namespace quendra

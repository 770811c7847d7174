#pragma once
// The one table between X keysyms and the design's key codes, and what a modifier key adds to
// the modifier flags: its device-independent flag and the device-dependent bit that tells the
// left key from the right one. Right Alt (and AltGr, ISO_Level3_Shift) is the design's Right
// Option, Super its Command, Menu its contextual-menu key, Insert its Help key.
#include <cstdint>
#include <optional>
#include <string>

namespace x11desktop {

std::optional<uint16_t> designKeyCode(uint32_t keysym);
// The keysym of a design key code, its first in the table (Right Alt is Alt_R); none when unknown.
std::optional<uint32_t> keysymOfDesignKeyCode(uint16_t designKeyCode);
// Both flags of a modifier key's design code; 0 for a key that is no held modifier (Caps Lock
// included: it locks instead).
uint64_t modifierKeyFlags(uint16_t designKeyCode);
bool isModifierKey(uint16_t designKeyCode);
// An X pointer button as the design counts other-mouse buttons (2 is the middle one, 3 and 4
// the side buttons); none for the left and right buttons and the wheel.
std::optional<int64_t> designButtonNumber(int xButton);
// What a key types without its modifiers, from its first-level keysym; empty for keys that
// type nothing printable.
std::string charactersOfKeysym(uint32_t keysym);

}  // namespace x11desktop

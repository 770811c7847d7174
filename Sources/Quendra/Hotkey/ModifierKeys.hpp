#pragma once
// Whether one particular modifier key is down, told apart from its twin on the other side by the
// device-dependent bits of an event's modifier flags (the desktop backend sets them from the
// key's own state). Caps Lock always counts as down; a key that is no modifier never does.
#include <cstdint>

namespace quendra {

bool modifierKeyIsDown(int64_t keyCode, uint64_t modifierFlags);

}  // namespace quendra

#pragma once
// Whether another client of the X server holds a key on the root window for itself, as a
// desktop holds its own shortcuts (the lock screen's Ctrl+Alt+L): the server refuses a passive
// grab of a key another client has grabbed (BadAccess). The probe grabs the key with the given
// modifiers, with and without Caps Lock and Num Lock as desktops grab them too, and lets go at
// once; the application itself never keeps a grab. Private to this folder.
#include <X11/Xlib.h>

namespace x11desktop {

enum class GrabProbe { free, taken };

// `xModifiers` is an X modifier mask (ControlMask | Mod1Mask). Runs two round trips per variant.
GrabProbe probeKeyGrab(Display* display, KeyCode key, unsigned int xModifiers);

}  // namespace x11desktop

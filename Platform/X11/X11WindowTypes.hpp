#pragma once
// Window-manager hints Qt has no flag for: marks a top-level window (its X id, before it is
// shown) as a notification (_NET_WM_WINDOW_TYPE_NOTIFICATION), which window managers keep
// above the others without giving it the focus. False when there is no X display.
#include <cstdint>

namespace x11desktop {

bool markAsNotificationWindow(uint64_t windowId);

}  // namespace x11desktop

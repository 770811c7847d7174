#pragma once
// Window-manager hints Qt has no flag for: marks a top-level window (its X id, before it is
// shown) as a notification (_NET_WM_WINDOW_TYPE_NOTIFICATION), which window managers keep
// above the others without giving it the focus. False when there is no X display.
#include <cstdint>

namespace x11desktop {

bool markAsNotificationWindow(uint64_t windowId);
// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the window's states, keeping
// the others, so taskbars and pagers do not list it. For a window not yet shown: the window
// manager drops the states of a window that is hidden, so call it before every show. False
// when there is no X display.
bool keepOutOfTaskbarAndPager(uint64_t windowId);

}  // namespace x11desktop

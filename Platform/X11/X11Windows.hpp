#pragma once
// Reading the window manager's view of the desktop (EWMH) over one Xlib connection: the active
// window and the process that owns a window. Private to this folder (it names Xlib's types).
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace x11desktop {

// A window property of 32-bit items (CARDINAL or WINDOW), its first item; none when unset.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name);
std::optional<Window> activeWindow(Display* display);
// The window in front: the active one, or without a window manager that keeps it, the top-level
// window (the one carrying a process id) holding the input focus.
std::optional<Window> frontWindow(Display* display);
std::optional<int> windowPid(Display* display, Window window);
// The class part of WM_CLASS ("XTerm"); empty when unset.
std::string windowClass(Display* display, Window window);

}  // namespace x11desktop

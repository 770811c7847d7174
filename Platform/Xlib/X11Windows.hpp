#pragma once
// Reading the window manager's view of the desktop (EWMH) over one Xlib connection: the active
// window and the process that owns a window. Private to the X folders (it names Xlib's types).
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace x11desktop {

// Makes an X error (a window gone between two requests, a focus on an unmapped window) a
// failed request instead of Xlib's default, which ends the process. Idempotent.
void keepProcessOnXErrors();

// A window property of 32-bit items (CARDINAL or WINDOW), its first item; none when unset.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name);
// Up to `count` items of such a property; empty when unset.
std::vector<unsigned long> cardinalItems(Display* display, Window window, const char* name, long count);
std::optional<Window> activeWindow(Display* display);
// The window in front: the active one, or without a window manager that keeps it, the top-level
// window (the one carrying a process id) holding the input focus.
std::optional<Window> frontWindow(Display* display);
std::optional<int> windowPid(Display* display, Window window);
// A text property (UTF8_STRING or STRING) of at most 4 KiB; empty when unset.
std::string textProperty(Display* display, Window window, const char* name);
// The client windows: the window manager's _NET_CLIENT_LIST, or without one, the root's
// children that carry a process id.
std::vector<Window> clientWindows(Display* display);
// The class part of WM_CLASS ("XTerm"); empty when unset.
std::string windowClass(Display* display, Window window);

}  // namespace x11desktop

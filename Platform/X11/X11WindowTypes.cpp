#include "Platform/X11/X11WindowTypes.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Platform/X11/X11Windows.hpp"

namespace x11desktop {

bool markAsNotificationWindow(uint64_t windowId) {
    keepProcessOnXErrors();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom notification = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    XChangeProperty(display, Window(windowId), type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&notification), 1);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace x11desktop

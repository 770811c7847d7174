#include "Platform/Xlib/X11WindowTypes.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "Platform/Xlib/X11Windows.hpp"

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

bool keepOutOfTaskbarAndPager(uint64_t windowId) {
    keepProcessOnXErrors();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom wanted[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> states;
    if (XGetWindowProperty(display, Window(windowId), state, 0, 1024, False, XA_ATOM, &actualType, &actualFormat, &count,
                           &remaining, &data) == Success &&
        data && actualType == XA_ATOM && actualFormat == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        states.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    for (Atom atom : wanted)
        if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
    XChangeProperty(display, Window(windowId), state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace x11desktop

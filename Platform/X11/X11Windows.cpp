#include "Platform/X11/X11Windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace x11desktop {

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> value;
    // Xlib hands 32-bit items over as longs.
    if (data && format == 32 && count == 1 && (type == XA_CARDINAL || type == XA_WINDOW))
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data) XFree(data);
    return value;
}

std::optional<Window> activeWindow(Display* display) {
    auto window = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!window || *window == None) return std::nullopt;
    return Window(*window);
}

std::optional<Window> frontWindow(Display* display) {
    if (auto active = activeWindow(display)) return active;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = DefaultRootWindow(display);
    // Climb from the focused window to its top-level ancestor; a broken tree ends the climb.
    for (int depth = 0; focus != None && focus != PointerRoot && focus != root && depth < 64; ++depth) {
        if (windowPid(display, focus)) return focus;
        Window parent = None, rootReturn = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        focus = parent;
    }
    return std::nullopt;
}

std::optional<int> windowPid(Display* display, Window window) {
    auto pid = cardinalProperty(display, window, "_NET_WM_PID");
    if (!pid || *pid == 0 || *pid > 0x7fffffff) return std::nullopt;
    return int(*pid);
}

std::string windowClass(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return {};
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

}  // namespace x11desktop

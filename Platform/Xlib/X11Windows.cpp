/*
 * Reads window properties with one bounded request each and turns a failed request, a wrong type
 * or a missing value into an empty result. The single-value reader is built on the list reader,
 * and the lookups of the active window and of a window's process on that. Where the window
 * manager's property gives nothing, the code walks the window tree instead and takes windows that
 * carry a process id. Install the error handler before these calls, since a window can vanish
 * between two requests.
 */
#include "Platform/Xlib/X11Windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace x11desktop {
namespace {

// Xlib ignores the returned value; what counts is that the handler returns at all, as the default
// one exits.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The handler is one per process, so it serves every display connection. A lost connection goes to
// Xlib's separate I/O error handler and is not covered.
void keepProcessOnXErrors() { XSetErrorHandler(ignoreError); }

std::vector<unsigned long> cardinalItems(Display* display, Window window, const char* name, long count) {
    Atom type = None;
    int format = 0;
    unsigned long got = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // An unset property still gives Success, with type None and format 0, so the type and format
    // test below is what catches it.
    if (XGetWindowProperty(display, window, property, 0, count, False, AnyPropertyType, &type, &format, &got, &after,
                           &data) != Success)
        return {};
    std::vector<unsigned long> items;
    // Xlib hands 32-bit items over as longs.
    if (data && format == 32 && (type == XA_CARDINAL || type == XA_WINDOW)) {
        // A long can be 8 bytes wide, so reading through a 32-bit type would split the items. The
        // count is in items, not bytes.
        const auto* values = reinterpret_cast<unsigned long*>(data);
        items.assign(values, values + got);
    }
    // Xlib allocated the data, so it is freed even when its type was refused.
    if (data) XFree(data);
    return items;
}

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name) {
    const auto items = cardinalItems(display, window, name, 1);
    if (items.size() != 1) return std::nullopt;
    return items.front();
}

std::optional<Window> activeWindow(Display* display) {
    auto window = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    // None in the property means that no window is active; the empty result lets frontWindow try
    // the input focus.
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
        // Tested before climbing: if the focused child has no process id but its parent does, the
        // first pass moves up and the second returns the parent.
        if (windowPid(display, focus)) return focus;
        Window parent = None, rootReturn = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) break;
        // Only the parent is wanted, but Xlib allocates the list of children all the same.
        if (children) XFree(children);
        focus = parent;
    }
    return std::nullopt;
}

std::optional<int> windowPid(Display* display, Window window) {
    auto pid = cardinalProperty(display, window, "_NET_WM_PID");
    // The upper bound is the largest int; a CARDINAL such as 0x80000000 would not fit the result.
    if (!pid || *pid == 0 || *pid > 0x7fffffff) return std::nullopt;
    return int(*pid);
}

std::string textProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length is in 32-bit units: 1024 of them is 4 KiB.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return {};
    std::string text;
    if (data && format == 8 && (type == utf8 || type == XA_STRING))
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // A list property holds its items apart by NULs: the first is the one.
    return text.substr(0, text.find('\0'));
}

std::vector<Window> clientWindows(Display* display) {
    const Window root = DefaultRootWindow(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    // Asking for XA_WINDOW makes a property of another type come back as Success without data, so
    // the type is tested as well.
    if (XGetWindowProperty(display, root, list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && type == XA_WINDOW) {
        auto* items = reinterpret_cast<unsigned long*>(data);
        windows.assign(items, items + count);
    }
    if (data) XFree(data);
    if (!windows.empty()) return windows;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &childCount)) {
        // XQueryTree lists children from the bottom of the stack up, so this fallback has the
        // topmost window last.
        for (unsigned int i = 0; i < childCount; ++i)
            if (windowPid(display, children[i])) windows.push_back(children[i]);
        if (children) XFree(children);
    }
    return windows;
}

std::string windowClass(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return {};
    std::string name = hint.res_class ? hint.res_class : "";
    // The two strings are separate Xlib allocations; the class was copied above before its buffer
    // goes.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

}  // namespace x11desktop

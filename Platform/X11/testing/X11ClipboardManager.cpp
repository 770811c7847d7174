// A clipboard manager as the freedesktop clipboard-manager convention describes it, for the
// tests: it owns CLIPBOARD_MANAGER and prints "ready"; when an application asks it to
// SAVE_TARGETS before quitting, it reads the CLIPBOARD's UTF8_STRING from that application,
// takes CLIPBOARD over with it, answers the request, prints "saved <bytes>" and then serves the
// text (UTF8_STRING and TARGETS) until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

struct Atoms {
    Atom manager, saveTargets, clipboard, utf8, targets, property;
    explicit Atoms(Display* d)
        : manager(XInternAtom(d, "CLIPBOARD_MANAGER", False)),
          saveTargets(XInternAtom(d, "SAVE_TARGETS", False)),
          clipboard(XInternAtom(d, "CLIPBOARD", False)),
          utf8(XInternAtom(d, "UTF8_STRING", False)),
          targets(XInternAtom(d, "TARGETS", False)),
          property(XInternAtom(d, "QUENDRA_TEST_SAVED", False)) {}
};

void answer(Display* display, const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Asks the owner for the CLIPBOARD's text and waits for it; empty when it has none.
std::string fetchText(Display* display, Window window, const Atoms& atoms) {
    XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.property, window, CurrentTime);
    XFlush(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify || event.xselection.selection != atoms.clipboard) continue;
        if (event.xselection.property == None) return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display, window, atoms.property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 8)
            text.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return text;
    }
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Atoms atoms(display);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atoms.manager, window, CurrentTime);
    if (XGetSelectionOwner(display, atoms.manager) != window) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string saved;
    bool holding = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (request.selection == atoms.manager && request.target == atoms.saveTargets) {
            saved = fetchText(display, window, atoms);
            XSetSelectionOwner(display, atoms.clipboard, window, CurrentTime);
            holding = true;
            answer(display, request, request.property);
            std::printf("saved %zu\n", saved.size());
            std::fflush(stdout);
        } else if (holding && request.selection == atoms.clipboard && request.target == atoms.utf8) {
            XChangeProperty(display, request.requestor, request.property, atoms.utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(saved.data()), int(saved.size()));
            answer(display, request, request.property);
        } else if (holding && request.selection == atoms.clipboard && request.target == atoms.targets) {
            const Atom offered[] = {atoms.targets, atoms.utf8};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            answer(display, request, request.property);
        } else {
            answer(display, request, None);
        }
    }
}

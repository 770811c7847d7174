#pragma once
// A shortcut the desktop itself watches for this application: the user binds its key in the
// desktop's settings, and the desktop reports each press and release (on Wayland, where no
// application may watch the keyboard, through the desktop portal's GlobalShortcuts). When the
// desktop cannot give one (no portal, the user cancelled its dialog, the binding was removed)
// `unavailable` tells why once, and the application falls back to its "quendra:" links. Until
// `ready` has come the desktop has given no shortcut (`choosing`: it is waiting for the user to
// choose a key in its settings), so the links stay the way to dictate.
#include <functional>
#include <string>

namespace appkit {

class DesktopShortcut {
public:
    struct Handlers {
        std::function<void()> pressed;
        std::function<void()> released;
        std::function<void(const std::string& reason)> unavailable;
        // The desktop has given the shortcut (`trigger`: its key, empty while none is set); told
        // again whenever the desktop names another key.
        std::function<void(const std::string& trigger)> ready;
        // The desktop gave no shortcut yet and lets the user choose its key in its settings.
        std::function<void()> choosing = {};
    };
    virtual ~DesktopShortcut() = default;
    // Asks the desktop for the shortcut; handlers run on the main loop.
    virtual void start(Handlers handlers) = 0;
    virtual bool isPressed() const = 0;
    // What the desktop says the key is ("Super+Space"); empty until it has said.
    virtual std::string trigger() const = 0;
};

}  // namespace appkit

#pragma once
// The one place that picks the desktop backends of the session the application runs in: the X11
// keyboard (key monitors, modifier state, key posting), workspace (front app, activation) and
// clipboard in an X11 session, the in-memory ones elsewhere (nothing in front, no key posting, a
// clipboard of this process). Accessibility is the in-memory one without trust until a real
// backend exists. A backend of another session type joins the choice in chooseLinuxDesktopServices.
#include <memory>
#include <string>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class KeyboardEvents;
class Pasteboard;
class Workspace;
}  // namespace appkit

namespace qtdesktop {

enum class LinuxSession { none, x11, wayland };

// The variables that tell the session type; empty when unset.
struct SessionEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string sessionType;     // XDG_SESSION_TYPE
    static SessionEnvironment current();
};

// Wayland when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says "wayland" (an X display there is
// XWayland's); else X11 when DISPLAY is set; else none.
LinuxSession linuxSession(const SessionEnvironment& environment);

struct LinuxDesktopServices {
    // Which backends were chosen, and why when they are not the session's own, for one log line:
    // "X11 (keys, key posting, front app, clipboard); accessibility: none".
    std::string description;
    std::shared_ptr<appkit::KeyboardEvents> keyboard;
    std::shared_ptr<appkit::Workspace> workspace;
    std::shared_ptr<appkit::Pasteboard> pasteboard;
    std::shared_ptr<accessibility::AccessibilityService> accessibility;
};

// Call on the main thread. The X11 backends need Qt's application running on X11 (QtDesktop);
// when they cannot start, the in-memory ones stand in and the description says why.
LinuxDesktopServices chooseLinuxDesktopServices(const SessionEnvironment& environment = SessionEnvironment::current());

}  // namespace qtdesktop

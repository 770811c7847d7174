#pragma once
// The one place that picks the desktop backends of the session the application runs in: in an
// X11 session the X11 keyboard (key monitors, modifier state, key posting), workspace (front app,
// activation) and clipboard; in a Wayland session what the probe of the compositor and the portal
// allows (the Wayland keyboard posting through the virtual keyboard or the remote-desktop portal,
// the data-control clipboard, the portal's dictation shortcut, the workspace of the compositor's
// window list or the accessibility bus, evdev keys where the user opted in); the in-memory ones for whatever
// is missing (nothing in front, no key posting, a clipboard of this process). Accessibility is
// AT-SPI in a graphical session, the in-memory one without trust elsewhere. The sound services
// of Platform/CoreAudio (hardware, output, system voice) are picked beside it, in
// LinuxSystemSound.cpp.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class DesktopShortcut;
class KeyboardEvents;
class Pasteboard;
class Workspace;
}  // namespace appkit

namespace qtdesktop {

class FloatingPanelSource;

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
    // "X11 (keys, key posting, front app, clipboard); accessibility: AT-SPI"; on Wayland the
    // probe's line ("desktop probe: Wayland ... found ...; keys: ..., clipboard: ..., bar: ..."),
    // naming what was built.
    std::string description;
    std::shared_ptr<appkit::KeyboardEvents> keyboard;
    std::shared_ptr<appkit::Workspace> workspace;
    std::shared_ptr<appkit::Pasteboard> pasteboard;
    std::shared_ptr<accessibility::AccessibilityService> accessibility;
    // The desktop's own dictation shortcut (the GlobalShortcuts portal on Wayland), not started
    // yet; null where the keyboard's monitors see the keys themselves or none is offered.
    std::shared_ptr<appkit::DesktopShortcut> shortcut;
    // Where the floating panels (the recording bar) come from, for QtDesktop::useFloatingPanels:
    // the layer-shell surfaces where the probe chose them; null for Qt's own windows.
    std::shared_ptr<FloatingPanelSource> floatingPanels;
    // The primary selection, which the xterm family pastes; null where the session has none
    // (Wayland).
    std::shared_ptr<appkit::Pasteboard> primarySelection;
    // Asked before a window of ours appears that should not take the focus: what activates the
    // window that has the focus now (the compositor's window list, where it has one); empty
    // elsewhere.
    std::function<std::function<void()>()> focusKeeper = {};
    // What this desktop needs of the user (the links to bind while no desktop shortcut exists,
    // the portal's consent, evdev without the input group); empty where it needs nothing.
    std::vector<std::string> setupNotes = {};
    // Called at quit with our executable: a desktop clipboard (Wayland's data-control, X11's
    // CLIPBOARD) goes with its owner, so one still ours is handed to a keeper process
    // (runClipboardKeeper, started from that executable), and what the user had copied outlives
    // us; empty where the clipboard is this process's own.
    std::function<void(const std::filesystem::path& executable)> keepClipboardAfterQuit = {};
    // Called at quit: keys we pressed whose release was not sent yet (a paste's Control, posted
    // key by key through the desktop portal) are released, so none stays down in the compositor;
    // empty where every key is posted with its release at once.
    std::function<void()> releaseKeysAtQuit = {};
};

// What the user chose about the desktop backends (the application reads it from its settings).
struct DesktopServiceOptions {
    // Read the keys of /dev/input (evdev) for the hotkey on Wayland; needs the "input" group.
    bool evdevKeys = false;
    // The RemoteDesktop portal's session kept from an earlier run (portals of version 2), and
    // where a new token goes, so that a later start is not asked again.
    std::string remoteDesktopRestoreToken = {};
    std::function<void(const std::string& token)> keepRemoteDesktopRestoreToken = {};
};

// Call on the main thread. The X11 backends need Qt's application running on X11 (QtDesktop),
// the Wayland ones Qt's main loop; when they cannot start, the in-memory ones stand in and the
// description says why. `log` takes what the Wayland backends report while they start (the
// portal's consent, evdev keys that cannot be read).
LinuxDesktopServices chooseLinuxDesktopServices(const SessionEnvironment& environment = SessionEnvironment::current(),
                                                std::function<void(const std::string&)> log = {},
                                                const DesktopServiceOptions& options = {});

// The keeper's whole run, for the executable's mode clipboardKeeperMode: the hand-over on
// standard input, "holding" on standard output once the clipboard is set; the status to exit with.
int runClipboardKeeper();
inline constexpr const char* clipboardKeeperMode = "--keep-clipboard";

}  // namespace qtdesktop

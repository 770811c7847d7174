#pragma once
// What the desktop session offers the keyboard, clipboard, key posting and the bar, found by
// asking it (never by the desktop's name): the Wayland registry's globals on our own connection,
// the desktop portal's GlobalShortcuts and RemoteDesktop interfaces with their versions, and
// whether an X display is there (XWayland beside a Wayland compositor, or an X session). From
// those findings one backend is chosen for each service; one log line names both. The findings
// are plain values, so the setup checks can show them as the "access" rows of this desktop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace waylanddesktop {

struct SessionFindings {
    std::optional<std::string> waylandDisplay;  // the compositor we reached, when one answered
    std::string waylandProblem;                 // why none was reached, when WAYLAND_DISPLAY is set
    // Versions of the registry globals; none when the compositor does not announce them.
    std::optional<uint32_t> virtualKeyboard;   // zwp_virtual_keyboard_manager_v1
    std::optional<uint32_t> wlrDataControl;    // zwlr_data_control_manager_v1
    std::optional<uint32_t> extDataControl;    // ext_data_control_manager_v1
    std::optional<uint32_t> layerShell;        // zwlr_layer_shell_v1
    std::optional<uint32_t> foreignToplevel;   // zwlr_foreign_toplevel_manager_v1
    // Versions of the portal's interfaces; none without the portal or the interface.
    std::optional<uint32_t> globalShortcutsPortal;
    std::optional<uint32_t> remoteDesktopPortal;
    bool xDisplay = false;  // DISPLAY is set: XWayland, or an X session without Wayland
    // The toolkit's own windows are X11 windows (Qt runs on XWayland, QT_QPA_PLATFORM=xcb).
    bool toolkitOnX11 = false;
    // evdev keys: the user switched them on, and may read /dev/input (the input group).
    bool evdevOptedIn = false;
    bool inInputGroup = false;
    // The desktop's RemoteDesktop portal allows an application outside a sandbox without a
    // dialog (KDE Plasma's does): nothing the portal can tell, so known from the desktop's name.
    bool remoteDesktopAsksNothing = false;
    // The desktop's custom shortcuts run their command on the key's press only (GNOME's): one key
    // bound to the toggle link starts and ends a dictation there.
    bool shortcutsOnPressOnly = false;
};

enum class KeysBackend { x11, globalShortcutsPortal, evdev, links };
// `none`: a clipboard of this process only, which no other app reads.
enum class ClipboardBackend { x11, extDataControl, wlrDataControl, none };
enum class PostingBackend { xtest, virtualKeyboard, remoteDesktopPortal, none };
// `plainWindow`: no surface keeps the focus off, so the bar is not shown at all.
enum class BarBackend { x11Window, layerShell, xwaylandWindow, plainWindow };
// The front app: X11's active window, the compositor's window list, else the window that is
// active on the accessibility bus (only apps that take part in accessibility tell it).
enum class FrontAppBackend { x11, foreignToplevel, accessibility, unknown };

struct BackendChoice {
    // Never the GlobalShortcuts portal: a portal that lists the interface may still give no key
    // (KDE's backend under GNOME), so it is only asked (`askGlobalShortcuts`), and the keys are
    // the portal's once it has given a shortcut.
    KeysBackend keys = KeysBackend::links;
    bool askGlobalShortcuts = false;
    ClipboardBackend clipboard = ClipboardBackend::none;
    PostingBackend posting = PostingBackend::none;
    BarBackend bar = BarBackend::plainWindow;
    FrontAppBackend frontApp = FrontAppBackend::unknown;
    // The RemoteDesktop session is made at start, not at the first dictation: a session made
    // while the dictation key is held makes the desktop end the key's press.
    bool postingAtStart = false;
};

// The first backend of each service's order that the findings allow. Without a Wayland
// compositor but with an X display, everything is X11's.
BackendChoice chooseBackends(const SessionFindings& findings);

// The probe's one line: what was found, what is missing, and the backend of each service as
// it was built.
std::string probeLogLine(const SessionFindings& findings, const BackendChoice& choice);
// The Wayland globals the backends would use that the compositor lacks, by their short names
// ("virtual-keyboard", "data-control", "layer-shell", "foreign-toplevel").
std::vector<std::string> missingGlobals(const SessionFindings& findings);
// Messages for the user about choices that need something of them (the portal's consent
// dialog, the links to bind, evdev without the input group); empty when nothing does.
std::vector<std::string> setupNotes(const SessionFindings& findings, const BackendChoice& choice);

std::string describe(KeysBackend backend);
std::string describe(ClipboardBackend backend);
std::string describe(PostingBackend backend);
std::string describe(BarBackend backend);
std::string describe(FrontAppBackend backend);

struct ProbeOptions {
    std::string waylandDisplay;  // empty: $WAYLAND_DISPLAY; none set: no Wayland probe
    double portalTimeoutSeconds = 2;    // for all of the portal's questions together
    std::string portalBusAddress = {};  // empty: the session bus
    bool evdevOptedIn = false;
};

// Probes the session now (at start, and whenever asked again): connects to the compositor and
// reads its registry, asks the portal on the session bus, reads DISPLAY and the process's groups.
SessionFindings probeSession(const ProbeOptions& options = {});
// What a user who switched evdev keys on but is not in the "input" group is told.
std::string notInInputGroupMessage();
// Whether this process's groups include "input" (the group of /dev/input's event nodes).
bool processIsInInputGroup();

}  // namespace waylanddesktop

#pragma once
// The Wayland backends the compositor allows, made over one connection of our own, for the
// chooser of desktop services: the keyboard (posting through the virtual keyboard when the
// compositor has it; its monitors fed by a key source such as evdev), the data-control
// pasteboard, the window list that tells the front app, and the layer-shell panels of the bar. What the compositor lacks is
// null; the probe's findings (SessionProbe.hpp) say why and what the user can do.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Wayland/EvdevKeys.hpp"
#include "Platform/Wayland/ForeignToplevels.hpp"
#include "Platform/Wayland/LayerShellPanels.hpp"
#include "Platform/Wayland/PortalGlobalShortcut.hpp"
#include "Platform/Wayland/PortalKeyPoster.hpp"
#include "Platform/Wayland/SessionProbe.hpp"
#include "Platform/Wayland/WaylandKeyboard.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"

namespace foundation {
class MainLoop;
}

namespace waylanddesktop {

struct WaylandDesktopServices {
    std::unique_ptr<WaylandKeyboard> keyboard;         // null only without a compositor
    std::unique_ptr<WaylandPasteboard> pasteboard;     // null without data-control
    std::shared_ptr<ForeignToplevels> toplevels;       // null without foreign-toplevel
    std::shared_ptr<LayerShellPanels> panels;          // the bar's surfaces; null without layer-shell
    // What the probe's choice adds (addChosenServices):
    std::unique_ptr<PortalGlobalShortcut> shortcut;    // the hotkey through the portal, not started yet
    std::shared_ptr<PortalKeyPoster> portalPoster;     // posting where there is no virtual keyboard
    std::unique_ptr<EvdevKeyboard> evdevKeys;          // the keys of /dev/input, for users who opt in
    std::string problem;  // why there is no compositor connection, when there is none
};

// Connects to `displayName` (empty: $WAYLAND_DISPLAY) on the main loop, which is Qt's.
WaylandDesktopServices makeWaylandDesktopServices(const std::string& displayName = {});

// Adds what `choice` asks for: the GlobalShortcuts portal's shortcut (started by the caller with
// its handlers), the RemoteDesktop poster (the desktop asks the user at the first key; without
// data-control it types the text), evdev keys fed into the keyboard's global monitors (a reason
// logged when they cannot be read). The poster's `parentWindow` parents the shortcut's dialog too.
void addChosenServices(WaylandDesktopServices& services, const BackendChoice& choice, bool evdevOptedIn,
                       foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log,
                       PortalKeyPoster::Options posterOptions = {});

}  // namespace waylanddesktop

#pragma once
// The Wayland backends the compositor allows, made over one connection of our own, for the
// chooser of desktop services: the keyboard (posting through the virtual keyboard when the
// compositor has it; its monitors fed by a key source such as evdev), the data-control
// pasteboard, and the window list that tells the front app. What the compositor lacks is
// null; the probe's findings (SessionProbe.hpp) say why and what the user can do.
#include <memory>
#include <string>

#include "Platform/Wayland/ForeignToplevels.hpp"
#include "Platform/Wayland/WaylandKeyboard.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"

namespace waylanddesktop {

struct WaylandDesktopServices {
    std::unique_ptr<WaylandKeyboard> keyboard;         // null only without a compositor
    std::unique_ptr<WaylandPasteboard> pasteboard;     // null without data-control
    std::shared_ptr<ForeignToplevels> toplevels;       // null without foreign-toplevel
    std::string problem;  // why there is no compositor connection, when there is none
};

// Connects to `displayName` (empty: $WAYLAND_DISPLAY) on the main loop, which is Qt's.
WaylandDesktopServices makeWaylandDesktopServices(const std::string& displayName = {});

}  // namespace waylanddesktop

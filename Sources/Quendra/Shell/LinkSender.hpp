#pragma once
// Who opened a link that reached the running instance: the first running application among the
// forwarding process and its parents. The forwarding process is a later start of this
// application (or whoever spoke to the instance directly); this application's own identifier
// never counts, so a second start never hides the browser that ran it. A sandboxed browser
// (Flatpak, Snap) opens links through the desktop portal, which then stands for the sender and
// counts as a browser, so a web page can never turn the microphone on.
#include <cstdint>
#include <optional>
#include <string>

namespace appkit {
class Workspace;
}
namespace foundation {
class ProcessTable;
}

namespace quendra {

// The identifier that stands for links opened through xdg-desktop-portal.
inline constexpr const char* desktopPortalSender = "org.freedesktop.portal.Desktop";

// Nothing when the process is unknown or none of it and its parents below the first process is
// another application.
std::optional<std::string> linkSender(std::optional<int32_t> forwardingProcess, const foundation::ProcessTable& processes,
                                      const appkit::Workspace& workspace, const std::optional<std::string>& ownIdentifier);

// A known web browser, or the portal that sandboxed browsers open links through.
bool isWebBrowserSender(const std::string& sender);

}  // namespace quendra

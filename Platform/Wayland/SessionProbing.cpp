// Probing the session itself: the compositor's registry on a connection of our own, the
// portal on the session bus, the environment and the process's groups.
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "Platform/Wayland/PortalInterfaces.hpp"
#include "Platform/Wayland/SessionProbe.hpp"
#include "Platform/Wayland/WaylandConnection.hpp"

namespace waylanddesktop {
namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// test for empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Copies the versions out as plain numbers, so the findings stay usable after the connection is
// closed. A global that was not announced becomes an empty optional and not version 0.
void readRegistry(const WaylandConnection& connection, SessionFindings& findings) {
    auto version = [&](const char* interface) -> std::optional<uint32_t> {
        if (auto global = connection.global(interface)) return global->version;
        return std::nullopt;
    };
    findings.virtualKeyboard = version("zwp_virtual_keyboard_manager_v1");
    findings.wlrDataControl = version("zwlr_data_control_manager_v1");
    findings.extDataControl = version("ext_data_control_manager_v1");
    findings.layerShell = version("zwlr_layer_shell_v1");
    findings.foreignToplevel = version("zwlr_foreign_toplevel_manager_v1");
}

}  // namespace

bool processIsInInputGroup() {
    const group* input = getgrnam("input");
    if (!input) return false;
    // The effective group is checked by itself because POSIX leaves open whether getgroups
    // includes it.
    if (getegid() == input->gr_gid) return true;
    // A size of 0 asks only for the number of supplementary groups; the second call fills the
    // list.
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // On failure this is -1, so the loop does not run and the answer is no.
    const int filled = getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i)
        if (groups[size_t(i)] == input->gr_gid) return true;
    return false;
}

SessionFindings probeSession(const ProbeOptions& options) {
    SessionFindings findings;
    // An explicit display wins over the environment. With both empty no connection is tried, and
    // neither a display nor a problem is recorded.
    const std::string display =
        options.waylandDisplay.empty() ? environment("WAYLAND_DISPLAY") : options.waylandDisplay;
    if (!display.empty()) {
        try {
            WaylandConnection connection(display);
            // Set only once the connection stands, because chooseBackends takes a filled display
            // to mean that a compositor answered.
            findings.waylandDisplay = display;
            readRegistry(connection, findings);
        } catch (const std::runtime_error& error) {
            // A failed connection is kept as a finding; the portal, X display and groups are still
            // looked at.
            findings.waylandProblem = error.what();
        }
    }
    // Both interfaces are asked in one call so that they share one time limit. The results are
    // read by position, so the order of the names has to match the two lines below.
    const auto versions = portal::interfaceVersions({portal::globalShortcuts, portal::remoteDesktop},
                                                    options.portalTimeoutSeconds, options.portalBusAddress);
    findings.globalShortcutsPortal = versions[0];
    findings.remoteDesktopPortal = versions[1];
    findings.xDisplay = !environment("DISPLAY").empty();
    findings.evdevOptedIn = options.evdevOptedIn;
    findings.inInputGroup = processIsInInputGroup();
    // Plasma's portal asks nothing of an application outside a sandbox; in a sandbox (Flatpak)
    // it asks as every desktop does.
    findings.remoteDesktopAsksNothing = environment("XDG_CURRENT_DESKTOP").find("KDE") != std::string::npos &&
                                        access("/.flatpak-info", F_OK) != 0;
    // Searches within the value because it can be a colon-separated list, such as "ubuntu:GNOME".
    findings.shortcutsOnPressOnly = environment("XDG_CURRENT_DESKTOP").find("GNOME") != std::string::npos;
    return findings;
}

}  // namespace waylanddesktop

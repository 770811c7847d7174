#pragma once
// The graphical mode on Linux (the process started without a command-line mode): it needs a
// display; one instance runs per user session, and a later start hands a "quendra:" link given
// as its first argument to it and quits (status 0), as does a later start with nothing to hand
// over, quietly.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Qt/QtDesktop.hpp"

namespace quendra {

class KeyValueStore;

// The stored default that lets the hotkey read the keys of /dev/input (evdev) on Wayland, for
// users in the "input" group; off unless set (true, 1 or "yes" in defaults.json).
inline constexpr const char* evdevKeysDefault = "linuxEvdevKeys";

// Where the RemoteDesktop portal's restore token is kept between runs (portals of version 2),
// so that a later start is not asked again.
inline constexpr const char* remoteDesktopTokenDefault = "linuxRemoteDesktopRestoreToken";

// The user's choices about the desktop backends, read at launch, and what the backends keep in
// `defaults` (which must outlive them).
qtdesktop::DesktopServiceOptions desktopServiceOptions(KeyValueStore& defaults);

// The session's desktop backends for a command-line mode that works with other apps (the paste and
// learn tests), over the toolkit they need where there is a graphical session; in-memory ones
// without one. `program` is the process's name, the toolkit's only argument.
struct ModeDesktop {
    explicit ModeDesktop(const std::string& program);
    std::optional<qtdesktop::QtDesktop> toolkit;
    qtdesktop::LinuxDesktopServices services;
};

inline constexpr const char* noDisplayMessage = "Quendra needs a graphical session (no display found).";

// Returns the process's exit status.
int runDesktopApplication(const std::vector<std::string>& arguments);

}  // namespace quendra

#pragma once
// The graphical mode on Linux (the process started without a command-line mode): it needs a
// display; one instance runs per user session, and a later start hands a "quendra:" link given
// as its first argument to it and quits (status 0), as does a later start with nothing to hand
// over, quietly.
#include <string>
#include <vector>

#include "Platform/Qt/LinuxDesktopServices.hpp"

namespace quendra {

class KeyValueStore;

// The stored default that lets the hotkey read the keys of /dev/input (evdev) on Wayland, for
// users in the "input" group; off unless set (true, 1 or "yes" in defaults.json).
inline constexpr const char* evdevKeysDefault = "linuxEvdevKeys";

// The user's choices about the desktop backends, read at launch.
qtdesktop::DesktopServiceOptions desktopServiceOptions(const KeyValueStore& defaults);

inline constexpr const char* noDisplayMessage = "Quendra needs a graphical session (no display found).";

// Returns the process's exit status.
int runDesktopApplication(const std::vector<std::string>& arguments);

}  // namespace quendra

#pragma once
// The desktop's settings app, where the user switches a grant on: GNOME's Settings
// (gnome-control-center) or KDE's System Settings (systemsettings), started from an argument
// vector at the pane's page, its window found by its window class. KDE's comes first on a KDE
// desktop (XDG_CURRENT_DESKTOP names it), GNOME's elsewhere. Without either the guide's panel
// stands alone.
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/PermissionGuide/GuideText.hpp"

namespace quendra {

struct SettingsApp {
    std::string program;
    std::string windowClass;  // compared without case
    std::string microphonePage, accessibilityPage;
    SettingsPlace microphonePlace, accessibilityPlace;

    std::vector<std::string> arguments(SystemSettingsPane pane) const;
    const SettingsPlace& place(SystemSettingsPane pane) const;
};

// The apps to try, in order, for the desktop named by `currentDesktop` (XDG_CURRENT_DESKTOP).
std::vector<SettingsApp> settingsAppsFor(const std::string& currentDesktop);

}  // namespace quendra

/*
 * Describes two settings apps as plain data and orders them for the current desktop; both are
 * returned, so the second remains as a fallback. A pane other than the microphone gets the
 * accessibility page and place.
 */
#include "Sources/Quendra/PermissionGuide/SettingsApps.hpp"

#include "Platform/Foundation/AsciiText.hpp"

namespace quendra {

std::vector<std::string> SettingsApp::arguments(SystemSettingsPane pane) const {
    return {program, pane == SystemSettingsPane::microphone ? microphonePage : accessibilityPage};
}

const SettingsPlace& SettingsApp::place(SystemSettingsPane pane) const {
    return pane == SystemSettingsPane::microphone ? microphonePlace : accessibilityPlace;
}

std::vector<SettingsApp> settingsAppsFor(const std::string& currentDesktop) {
    const SettingsApp gnome{"gnome-control-center", "gnome-control-center", "sound", "universal-access",
                            {"Check Settings ›", "Sound"}, {"Check Settings ›", "Accessibility"}};
    const SettingsApp kde{"systemsettings", "systemsettings", "kcm_pulseaudio", "kcm_access",
                          {"Check System Settings ›", "Audio"}, {"Check System Settings ›", "Accessibility"}};
    // A lowercased substring search, so "KDE" matches also inside a longer value; an empty or
    // unknown name puts GNOME first.
    const bool onKDE = foundation::asciiLowercased(currentDesktop).find("kde") != std::string::npos;
    return onKDE ? std::vector<SettingsApp>{kde, gnome} : std::vector<SettingsApp>{gnome, kde};
}

}  // namespace quendra

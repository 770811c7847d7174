#pragma once
// The guide's words: one value computed from the privacy pane it is about, the system's major
// version (26 on Linux, where only the accessibility pane's name depends on it) and the side of
// the settings window's list as seen from the panel. Pure; the panel recomputes it at every draw.
// The desktop's own place (GNOME's "Settings › Sound") may replace the path line's two parts.
#include <optional>
#include <string>
#include <vector>

namespace quendra {

enum class SystemSettingsPane { microphone, accessibility };

// "microphone" or "accessibility", as the guide's log lines name the pane.
std::string paneWord(SystemSettingsPane pane);

// Where the desktop's settings app keeps a pane: the path line's beginning (ending in "›") and
// the pane's name there.
struct SettingsPlace {
    std::string checkPrefix;
    std::string paneName;
    bool operator==(const SettingsPlace&) const = default;
};

// The system's major version the texts are made for; 26 unless a test sets another.
int guideSystemVersion();
void setGuideSystemVersion(int version);

// "Accessibility" up to version 26, "Device Control and Data Access" from 27.
std::string accessibilityPaneName(int systemVersion);

struct GuideText {
    std::string headline, subline, checkPrefix, paneName, openAgain, step1, step1Short, step2, step2Short;
    std::optional<std::string> password;
    std::string dragTitle, dragArrow, dragHint, waiting, troubleTitle, troubleIntro;
    std::vector<std::string> troubleSteps;  // always three
    std::string lastResort, doneHeader, doneTitle, doneSubline, ok;
    // The steps show the system's list: the switch to turn on and the icon to drag into it.
    bool showsSystemList = true;
    bool operator==(const GuideText&) const = default;

    static GuideText make(SystemSettingsPane pane, int systemVersion, bool listOnRight,
                          const std::optional<SettingsPlace>& place = std::nullopt);
    // The accessibility guide as Linux needs it: no switch to find, but the accessibility bus
    // (at-spi2-core) running and, on GNOME, toolkit-accessibility on. Typing never needs it.
    // Where a settings app was opened (`place`), the guide still points at its page.
    static GuideText linuxAccessibility(GuideText base, const std::optional<SettingsPlace>& place);
    // The microphone guide as Linux needs it: no list of apps to switch Quendra on in, but the
    // sound server's input there, not muted, and Quendra's recording not muted in the desktop's
    // sound settings (`place`, where a settings app was opened).
    static GuideText linuxMicrophone(GuideText base, const std::optional<SettingsPlace>& place);
    // The guide of `pane` as this system shows it.
    static GuideText onLinux(SystemSettingsPane pane, int systemVersion, bool listOnRight,
                             const std::optional<SettingsPlace>& place = std::nullopt);
    // Every text on its own line in the panel's order ("-" for no password).
    std::string joined() const;
};

}  // namespace quendra

#pragma once
// The dictation shortcut through the desktop portal's GlobalShortcuts (KDE, GNOME 48 and later,
// Hyprland): a session is made at start, with the shortcut among its options (where Plasma 5.27
// takes it from); the shortcut is listed, and bound (the desktop asks the user once, in its own
// dialog) only when the list lacks it, so later starts ask nothing.
// A bind answered with no shortcut means the desktop let the user choose the key in its
// settings (Plasma 5.27 opens System Settings › Shortcuts): the shortcut is ready once
// ShortcutsChanged lists it. Activated is a press, Deactivated a release; ShortcutsChanged is
// followed (a new trigger is logged and told as ready again, a removed shortcut makes it
// unavailable). Activated while the key is held (KWin repeats it with the key) is the same
// press; a press that never sees its release ends with the next press's release or after the
// longest recording, so presses and releases always alternate; each press and release is logged
// with its time on the session's clock. A refused or failed
// bind logs the reason and reports it unavailable. Runs on the main loop, which is Qt's, over
// the session bus.
#include <functional>
#include <memory>
#include <string>

#include "Platform/AppKit/DesktopShortcut.hpp"

namespace foundation {
class MainLoop;
}

namespace waylanddesktop {

class PortalGlobalShortcut final : public appkit::DesktopShortcut {
public:
    struct Options {
        std::string id = "dictate";
        std::string description = "Dictate (hold to talk)";
        std::string preferredTrigger = "LOGO+space";  // the freedesktop shortcut notation
        double longestPressSeconds = 600;              // the longest recording
        // A portal that has given no shortcut and no refusal this long after the start has the
        // links hint logged once (a backend that hangs answers nothing at all).
        double answerSeconds = 5;
        // The portal's parent_window for the desktop's dialog, asked when the bind is: the
        // window the user is looking at ("wayland:<handle>", "x11:<id>"); empty: none.
        std::function<std::string()> parentWindow = {};
    };

    PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log, Options options);
    PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log);
    ~PortalGlobalShortcut() override;

    void start(Handlers handlers) override;
    bool isPressed() const override;
    // Asks whether the key is down now, for as long as the shortcut lives (false after).
    std::function<bool()> pressedProbe() const;
    std::string trigger() const override;
    // The portal session's object path; empty until the portal made it.
    std::string sessionHandle() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace waylanddesktop

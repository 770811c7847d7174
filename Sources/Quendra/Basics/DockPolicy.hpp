#pragma once
// When the application shows in the task bar, and what a quit from there does. The application
// lives in the tray; while one of its ordinary windows is open (Settings, the setup window) it
// is also a regular application in the task bar, and a quit the task bar sends then only closes
// those windows. These are the pure rules; the shell's DockWatcher applies them.
#include <optional>
#include <vector>

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Geometry.hpp"

namespace quendra::DockPolicy {

// One window as the rule sees it.
struct Window {
    bool visible = false;
    bool titled = false;
    bool panel = false;  // the recording bar, alerts, floating panels
    bool miniaturized = false;
    appkit::Rect frame;
    bool operator==(const Window&) const = default;
};
Window window(const appkit::WindowInfo& info);

enum class QuitAction { quit, closeWindows };
const char* quitActionName(QuitAction action);

// A window counts when it is titled, no panel, visible or minimised, and meets a screen.
bool counts(const Window& window, const std::vector<appkit::Rect>& screens);
// True as soon as one window counts.
bool wantsDockIcon(const std::vector<Window>& windows, const std::vector<appkit::Rect>& screens);

// Where a quit came from: a panel of the desktop (the task bar) names itself as the sender; a
// session ending (log out, shut down, a signal) carries a reason.
struct QuitSource {
    bool fromDock = false;
    bool hasReason = false;
};
QuitSource quitSource(const std::optional<appkit::QuitEvent>& event);

// closeWindows exactly when the task bar sent the quit, no reason came with it and the
// application shows in the task bar; quit otherwise.
QuitAction quitAction(bool fromDock, bool hasReason, bool showsDockIcon);

// The ten "dock: " and "dock quit: " checks of the self-test, on one test screen.
void selfTest(int& failures);

}  // namespace quendra::DockPolicy

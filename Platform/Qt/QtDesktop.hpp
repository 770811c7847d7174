#pragma once
// The real desktop on Linux, made of the Qt backends: a QApplication whose event loop drives the
// process's main loop (foundation::RunLoop::main()), the application, the tray, panels and
// notifications. Make one on the main thread, only in the graphical mode: the command-line modes
// never need it. Problems the user should know about (no tray, no notification server) go to the
// reporter once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appkit {
class Panels;
class StatusBar;
class UserNotifications;
}  // namespace appkit

namespace qtdesktop {

class FloatingPanelSource;
class QtApplication;

// True when the environment names an X11 or Wayland display (DISPLAY, WAYLAND_DISPLAY).
bool graphicalSessionAvailable();

class QtDesktop {
public:
    // `arguments` are the process's (element 0 its path); Qt reads its own options from them.
    QtDesktop(const std::vector<std::string>& arguments, std::function<void(const std::string&)> report);
    ~QtDesktop();
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    QtApplication& application();
    appkit::StatusBar& statusBar();
    appkit::Panels& panels();
    appkit::UserNotifications& notifications();
    // The panels' floating panels come from `source` (the layer-shell surfaces the desktop
    // services chose, LinuxDesktopServices::floatingPanels); null: Qt's own windows.
    void useFloatingPanels(std::shared_ptr<FloatingPanelSource> source);
    // What gives the focus back when a window of ours that should not take it got it
    // (LinuxDesktopServices::focusKeeper); empty: minimized instead, where the compositor gave it.
    void keepFocusWith(std::function<std::function<void()>()> keeper);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop

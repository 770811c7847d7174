#pragma once
// The other applications on X11, as the window manager tells them (EWMH): the front one is the
// owner of _NET_ACTIVE_WINDOW (without a window manager, of the focused top-level window), the
// running ones own client windows. An application's identifier is its desktop-file id (from
// _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, or WM_CLASS matched against the installed
// desktop files), else its WM_CLASS; its name is the process name. Activation asks the window
// manager with a _NET_ACTIVE_WINDOW message (without one, raises and focuses the window). A
// change of the active window posts workspaceDidActivateApplicationNotification. Links and
// folders open with xdg-open. Runs on the main loop, which is Qt's; construction fails with
// std::runtime_error without a display.
#include <memory>

#include "Platform/AppKit/Workspace.hpp"

namespace x11desktop {

class X11Workspace final : public appkit::Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    std::optional<appkit::RunningApplication> frontmostApplication() const override;
    std::optional<std::string> frontWindowName() const override;
    std::vector<appkit::RunningApplication> runningApplications() const override;
    bool activate(int32_t processIdentifier) override;
    bool open(const std::string& urlOrPath) override;
    void openPage(const std::string& url, std::function<void()> failed) override;
    foundation::NotificationCenter& notificationCenter() override;
    std::optional<appkit::Image> applicationIcon(const appkit::RunningApplication& application,
                                                 int pixels) const override;
    // The window manager's client windows that are mapped, with their frames on the root window.
    std::optional<std::vector<appkit::WindowListEntry>> onScreenWindows() const override;
    bool launchApplication(const std::vector<std::string>& arguments) override;
    bool showInFileManager(const std::vector<std::filesystem::path>& files) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace x11desktop

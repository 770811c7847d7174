#pragma once
// The other applications in a Wayland session. Where the compositor lists its windows
// (foreign-toplevel, wlroots) the front app is the activated window's, the running ones are the
// listed windows', activation goes through the window's handle with our seat, and a change of the
// activated window posts workspaceDidActivateApplicationNotification. The protocol names no
// process: a window's pid is looked for among this user's processes on the same display
// (ToplevelProcesses.hpp), and a window whose process is not found is left out, as an X11 window
// without _NET_WM_PID is. Without the list, the front app is the one whose window is active on
// the accessibility bus (the system-wide element's focused element names its process), nothing
// can be activated and no change is announced; without that either, nothing is in front.
// Identifiers are desktop-file ids (the app id matched as an X11 WM_CLASS is, else the app id;
// on the accessibility path the executable's name stands in for the app id), names are process
// names. Links and folders open with xdg-open. Runs on the main loop, which is Qt's.
#include <memory>
#include <string>

#include "Platform/AppKit/Workspace.hpp"

namespace accessibility {
class AccessibilityService;
}

namespace waylanddesktop {

class ForeignToplevels;
class ProcessTable;

class WaylandWorkspace final : public appkit::Workspace {
public:
    // `toplevels` and `accessibility` may be null; `socketPath` is the display's socket
    // (waylandSocketPath) the windows' processes must have been started on.
    WaylandWorkspace(std::shared_ptr<ForeignToplevels> toplevels,
                     std::shared_ptr<accessibility::AccessibilityService> accessibility, std::string socketPath);
    // With the processes of another /proc tree (tests).
    WaylandWorkspace(std::shared_ptr<ForeignToplevels> toplevels,
                     std::shared_ptr<accessibility::AccessibilityService> accessibility, std::string socketPath,
                     const ProcessTable& processes);
    ~WaylandWorkspace() override;
    WaylandWorkspace(const WaylandWorkspace&) = delete;
    WaylandWorkspace& operator=(const WaylandWorkspace&) = delete;

    std::optional<appkit::RunningApplication> frontmostApplication() const override;
    std::optional<std::string> frontWindowName() const override;
    std::vector<appkit::RunningApplication> runningApplications() const override;
    bool activate(int32_t processIdentifier) override;
    bool open(const std::string& urlOrPath) override;
    void openPage(const std::string& url, std::function<void()> failed) override;
    bool launchApplication(const std::vector<std::string>& arguments) override;
    bool showInFileManager(const std::vector<std::filesystem::path>& files) override;
    foundation::NotificationCenter& notificationCenter() override;
    std::optional<appkit::Image> applicationIcon(const appkit::RunningApplication& application,
                                                 int pixels) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop

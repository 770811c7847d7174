#pragma once
// The other applications: which one is in front, the running ones by identifier or process,
// bringing one forward, opening links and folders, and the workspace notifications (an app came
// to the front, the machine woke up). On Linux an application's identifier is its desktop-file
// id, else its WM_CLASS (a Wayland app id). The X11 backend (Platform/X11) uses the window
// manager's _NET_ACTIVE_WINDOW and _NET_WM_PID, the Wayland one (Platform/Wayland) the
// compositor's window list or the accessibility bus; both use xdg-open for links, and logind for
// waking. An application's icon is the Icon= of its desktop file, found in the icon theme.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"
#include "Platform/AppKit/Image.hpp"

namespace foundation {
class NotificationCenter;
}

namespace appkit {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    int32_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isTerminated = false;
    bool operator==(const RunningApplication&) const = default;
};

// One window on screen as the window list gives it: its owner (the WM_CLASS class on X11), the
// owning process, its layer (0 for ordinary windows) and its bounds in screen coordinates with
// the origin at the top left of the first screen, as the window system reports them.
struct WindowListEntry {
    int64_t number = 0;
    std::string ownerName;
    int32_t ownerProcessIdentifier = 0;
    int layer = 0;
    Rect bounds;
    bool operator==(const WindowListEntry&) const = default;
};

// Posted on the workspace's notification centre; the activated app is under applicationKey.
inline constexpr const char* workspaceDidActivateApplicationNotification = "WorkspaceDidActivateApplication";
inline constexpr const char* workspaceDidWakeNotification = "WorkspaceDidWake";
inline constexpr const char* workspaceApplicationKey = "application";

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The window in front named as the window system tells it, for messages about a window whose
    // process is not known: its class (WM_CLASS, a Wayland app id), else its title; none where
    // nothing is known of it. This default knows nothing.
    virtual std::optional<std::string> frontWindowName() const { return std::nullopt; }
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // Brings the application's windows forward; false when it is not running.
    virtual bool activate(int32_t processIdentifier) = 0;
    // A web or file URL, or a folder path; false when nothing could open it.
    virtual bool open(const std::string& urlOrPath) = 0;
    // A web page, where the desktop's opener may fail after it started (no browser installed):
    // `failed` then runs on the main loop, so the caller can offer the address instead. This
    // default calls it when open() refuses.
    virtual void openPage(const std::string& url, std::function<void()> failed) {
        if (!open(url) && failed) failed();
    }
    virtual foundation::NotificationCenter& notificationCenter() = 0;
    // The application's icon as pixels about `pixels` square; none when it has none to find.
    virtual std::optional<Image> applicationIcon(const RunningApplication& application, int pixels) const = 0;
    // The windows on screen, in the window system's order; none where the desktop tells no
    // application where other windows are (Wayland).
    virtual std::optional<std::vector<WindowListEntry>> onScreenWindows() const { return std::nullopt; }
    // Starts a program from an argument vector (never a shell line) without waiting for it;
    // false when it could not be started (not installed, or a workspace that starts nothing).
    virtual bool launchApplication(const std::vector<std::string>& /*arguments*/) { return false; }
    // Shows the files selected in a file manager window; this default opens the first file's
    // folder. False when nothing could show them.
    virtual bool showInFileManager(const std::vector<std::filesystem::path>& files);

    std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) const;
    std::optional<RunningApplication> runningApplication(int32_t processIdentifier) const;
};

}  // namespace appkit

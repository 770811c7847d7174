#pragma once
// This application as the desktop sees it: launching, the answer to a quit (with where the quit
// came from), reopening, links opened with it, whether it shows in the dock or task bar
// (activation policy), activating itself, the main menu, its windows with their notifications,
// and the screens. The Linux backend (Platform/Qt, QtApplication) uses QApplication (screens,
// windows, quit) and takes SIGTERM and SIGINT as quit requests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"
#include "Platform/AppKit/Workspace.hpp"

namespace foundation {
class NotificationCenter;
}

namespace appkit {

class Menu;

// Where a quit request came from, when the system said.
struct QuitEvent {
    std::optional<std::string> senderBundleIdentifier;  // the task bar or dock, a session manager
    std::optional<std::string> reason;                  // log out, restart, shut down
    bool operator==(const QuitEvent&) const = default;
};

enum class TerminateReply { terminateNow, terminateCancel };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate(const std::optional<QuitEvent>&) {
        return TerminateReply::terminateNow;
    }
    // Return true to let the platform do its default (nothing on Linux).
    virtual bool applicationShouldHandleReopen(bool /*hasVisibleWindows*/) { return true; }
    // Links opened with this application; the sender is the process that handed them over
    // (a later start of this application), when known.
    virtual void applicationOpenURLs(const std::vector<std::string>& /*urls*/,
                                     std::optional<int32_t> /*senderProcessIdentifier*/) {}
};

struct WindowInfo {
    int64_t number = 0;
    std::string title;
    bool visible = false;
    bool titled = false;
    bool panel = false;
    bool miniaturized = false;
    bool key = false;
    Rect frame;
    bool operator==(const WindowInfo&) const = default;
};

struct Screen {
    std::string displayUUID;  // stable per display, for per-screen settings
    std::string name;         // what the user calls it, such as the monitor's model
    Rect frame;
    Rect visibleFrame;  // without the panels and the menu bar
    bool operator==(const Screen&) const = default;
};

// Posted on the application's centre with the window under windowKey (a WindowInfo).
inline constexpr const char* windowDidBecomeKeyNotification = "WindowDidBecomeKey";
inline constexpr const char* windowDidResignKeyNotification = "WindowDidResignKey";
inline constexpr const char* windowWillCloseNotification = "WindowWillClose";
inline constexpr const char* applicationDidResignActiveNotification = "ApplicationDidResignActive";
inline constexpr const char* windowKey = "window";

class Application {
public:
    virtual ~Application() = default;
    virtual void setDelegate(ApplicationDelegate* delegate) = 0;
    // Tells the delegate launching finished, then runs the main loop until terminated.
    virtual void run() = 0;
    // Asks the delegate; ends the run when it answers terminateNow. Returns whether it did.
    virtual bool terminate(const std::optional<QuitEvent>& event = std::nullopt) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activate() = 0;
    virtual bool isActive() const = 0;
    virtual void beep() = 0;
    virtual void setMainMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<Menu> mainMenu() const = 0;
    virtual std::vector<WindowInfo> windows() const = 0;
    virtual void closeWindow(int64_t number) = 0;
    virtual std::vector<Screen> screens() const = 0;  // the main screen first
    virtual foundation::NotificationCenter& notificationCenter() = 0;
};

}  // namespace appkit

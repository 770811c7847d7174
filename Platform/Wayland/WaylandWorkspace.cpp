/*
 * Turns the compositor's windows, or the element focused on the accessibility bus, into
 * application records. A window's app id first becomes an identifier, then the identifier helps to
 * find a pid, and the two make the record. With a window list the queries take that path; without
 * one they fall back to the focused element. Found pids are kept in a map that the const queries
 * fill and that listing the applications prunes. The constructor hooks the list's activation
 * changes to the notification center, and the destructor unhooks them.
 */
#include "Platform/Wayland/WaylandWorkspace.hpp"

#include <algorithm>
#include <map>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Qt/LinuxWorkspaceServices.hpp"
#include "Platform/Wayland/ForeignToplevels.hpp"
#include "Platform/Wayland/ToplevelProcesses.hpp"

namespace waylanddesktop {

struct WaylandWorkspace::Impl {
    std::shared_ptr<ForeignToplevels> toplevels;
    std::shared_ptr<accessibility::AccessibilityService> accessibility;
    std::string socketPath;
    ProcessTable processes;
    foundation::NotificationCenter center;
    mutable qtdesktop::DesktopFileIds desktopFiles{qtdesktop::applicationFolders()};
    // Found processes by window; a window that was not found is looked for again next time
    // (its process may not have been started yet when the compositor listed it).
    mutable std::map<uint64_t, int32_t> pidOfWindow;

    Impl(std::shared_ptr<ForeignToplevels> windows, std::shared_ptr<accessibility::AccessibilityService> service,
         std::string socket, const ProcessTable& table)
        : toplevels(std::move(windows)), accessibility(std::move(service)), socketPath(std::move(socket)),
          processes(table) {}

    appkit::RunningApplication application(int32_t pid, std::optional<std::string> identifier) const {
        appkit::RunningApplication app;
        app.processIdentifier = pid;
        app.bundleIdentifier = std::move(identifier);
        // The name is read under the table's own proc root, so a test's tree supplies it too.
        app.localizedName = qtdesktop::processName(pid, processes.procRoot());
        return app;
    }

    // With a desktop file org.gnome.gedit whose StartupWMClass is gedit, "gedit" gives
    // "org.gnome.gedit"; "python3.11" with no such file stays as it is.
    std::optional<std::string> identifierOf(const std::string& appId) const {
        if (appId.empty()) return std::nullopt;
        if (auto id = desktopFiles.idForWindowClass(appId)) return id;
        return appId;
    }

    // The search takes the app id and, if the desktop file has an Exec line, its program as well:
    // for org.freedesktop.weston.wayland-terminal with Exec=weston-terminal both names are tried.
    // A window without an app id has nothing to search by.
    std::optional<int32_t> pidOf(const ToplevelWindow& window, const std::optional<std::string>& identifier) const {
        if (auto known = pidOfWindow.find(window.id); known != pidOfWindow.end()) return known->second;
        if (window.appId.empty()) return std::nullopt;
        std::vector<std::string> programs{window.appId};
        if (identifier)
            if (auto exec = desktopFiles.execLine(*identifier))
                if (std::string program = execProgram(*exec); !program.empty()) programs.push_back(program);
        auto pid = processes.uniqueProcess(programs, socketPath);
        if (pid) pidOfWindow[window.id] = *pid;
        return pid;
    }

    std::optional<appkit::RunningApplication> applicationOf(const ToplevelWindow& window) const {
        // Must come before pidOf, which reads the identifier to find the Exec line; it is moved
        // away only in the last step.
        auto identifier = identifierOf(window.appId);
        auto pid = pidOf(window, identifier);
        if (!pid) return std::nullopt;
        return application(*pid, std::move(identifier));
    }

    // The app whose window is active as its toolkit tells the accessibility bus; the executable's
    // name is the closest thing to an app id that the process itself gives.
    std::optional<appkit::RunningApplication> accessibleFront() const {
        if (!accessibility) return std::nullopt;
        const auto focused = accessibility->copyAttributeValue(accessibility->systemWideElement(),
                                                               accessibility::Attribute::focusedUIElement);
        // Three cases end here: the query failed, it gave no value, or the value is not an
        // element.
        if (focused.error != accessibility::AXError::success || !focused.value || !focused.value->element())
            return std::nullopt;
        const int32_t pid = focused.value->element()->processIdentifier();
        if (pid <= 0) return std::nullopt;
        const auto executable = processes.executableName(pid);
        // An unreadable executable name costs only the identifier; the application is still
        // returned with its pid and name.
        return application(pid, executable ? identifierOf(*executable) : std::nullopt);
    }

    // Keeps the map from growing with each closed window. With entries for windows 3 and 5 and a
    // list of 5 and 8, entry 3 goes, and 8 is added only once its pid is found.
    void forgetGoneWindows(const std::vector<ToplevelWindow>& windows) {
        std::erase_if(pidOfWindow, [&](const auto& entry) {
            return std::none_of(windows.begin(), windows.end(),
                                [&](const ToplevelWindow& window) { return window.id == entry.first; });
        });
    }
};

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<ForeignToplevels> toplevels,
                                   std::shared_ptr<accessibility::AccessibilityService> accessibility,
                                   std::string socketPath)
    : WaylandWorkspace(std::move(toplevels), std::move(accessibility), std::move(socketPath), ProcessTable()) {}

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<ForeignToplevels> toplevels,
                                   std::shared_ptr<accessibility::AccessibilityService> accessibility,
                                   std::string socketPath, const ProcessTable& processes)
    : impl_(std::make_unique<Impl>(std::move(toplevels), std::move(accessibility), std::move(socketPath), processes)) {
    if (!impl_->toplevels) return;
    // The listener holds the heap-allocated Impl, not the workspace, so the pointer stays good
    // until impl_ is destroyed.
    Impl* impl = impl_.get();
    impl_->toplevels->onActivatedChange([impl](const std::optional<ToplevelWindow>& window) {
        // Losing the active window posts nothing, and neither does activating one whose process is
        // not found.
        if (!window) return;
        if (auto app = impl->applicationOf(*window))
            impl->center.post(appkit::workspaceDidActivateApplicationNotification,
                              {{appkit::workspaceApplicationKey, *app}});
    });
}

// The list is shared and may outlive the workspace. This body runs before impl_ is destroyed, so
// the listener is replaced while the Impl it points to still exists.
WaylandWorkspace::~WaylandWorkspace() {
    if (impl_->toplevels) impl_->toplevels->onActivatedChange({});
}

std::optional<appkit::RunningApplication> WaylandWorkspace::frontmostApplication() const {
    if (!impl_->toplevels) return impl_->accessibleFront();
    auto front = impl_->toplevels->activated();
    // No fallback to accessibility here: an active window without a known process means no front
    // application, though frontWindowName can still name it.
    return front ? impl_->applicationOf(*front) : std::nullopt;
}

std::optional<std::string> WaylandWorkspace::frontWindowName() const {
    if (!impl_->toplevels) return std::nullopt;
    auto front = impl_->toplevels->activated();
    if (!front) return std::nullopt;
    // The raw app id, not the desktop-file id; the title serves only when the app id is empty.
    if (!front->appId.empty()) return front->appId;
    if (!front->title.empty()) return front->title;
    return std::nullopt;
}

std::vector<appkit::RunningApplication> WaylandWorkspace::runningApplications() const {
    std::vector<appkit::RunningApplication> apps;
    if (!impl_->toplevels) {
        if (auto front = impl_->accessibleFront()) apps.push_back(std::move(*front));
        return apps;
    }
    const auto windows = impl_->toplevels->windows();
    impl_->forgetGoneWindows(windows);
    for (const ToplevelWindow& window : windows) {
        auto app = impl_->applicationOf(window);
        if (!app) continue;
        // One entry per process: windows of pids 700, 700 and 812 give two applications, the first
        // window of 700 supplying its identifier.
        const bool known = std::any_of(apps.begin(), apps.end(), [&](const appkit::RunningApplication& other) {
            return other.processIdentifier == app->processIdentifier;
        });
        if (!known) apps.push_back(std::move(*app));
    }
    return apps;
}

bool WaylandWorkspace::activate(int32_t processIdentifier) {
    if (!impl_->toplevels) return false;
    for (const ToplevelWindow& window : impl_->toplevels->windows()) {
        auto app = impl_->applicationOf(window);
        // The first listed window of the process is the one activated, even if it has several.
        if (app && app->processIdentifier == processIdentifier) return impl_->toplevels->activate(window.id);
    }
    return false;
}

bool WaylandWorkspace::open(const std::string& urlOrPath) { return qtdesktop::openWithDesktop(urlOrPath); }

void WaylandWorkspace::openPage(const std::string& url, std::function<void()> failed) {
    qtdesktop::openPageWithDesktop(url, std::move(failed));
}

bool WaylandWorkspace::showInFileManager(const std::vector<std::filesystem::path>& files) {
    return qtdesktop::showItemsInFileManager(files);
}

bool WaylandWorkspace::launchApplication(const std::vector<std::string>& arguments) {
    return qtdesktop::startDetached(arguments);
}

std::optional<appkit::Image> WaylandWorkspace::applicationIcon(const appkit::RunningApplication& application, int pixels) const {
    return qtdesktop::desktopFileIcon(impl_->desktopFiles, application.bundleIdentifier, pixels);
}

// The reference points into impl_, so it must not be used after the workspace is gone.
foundation::NotificationCenter& WaylandWorkspace::notificationCenter() { return impl_->center; }

}  // namespace waylanddesktop

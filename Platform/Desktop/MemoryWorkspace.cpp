/*
 * Answers questions about running apps from the shared model and keeps its own record of links
 * opened and programs started. Activation changes the model at once, but its notice, like the one
 * for waking, is posted to the main loop, so observers hear of it after the caller has returned.
 */
#include "Platform/Desktop/MemoryWorkspace.hpp"

#include <algorithm>

#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace desktop {

// Empty both when no app is in front and when the front pid is not in the model.
std::optional<appkit::RunningApplication> MemoryWorkspace::frontmostApplication() const {
    auto pid = model_.frontPid();
    DesktopApp* app = pid ? model_.app(*pid) : nullptr;
    return app ? std::optional<appkit::RunningApplication>(app->info) : std::nullopt;
}

std::vector<appkit::RunningApplication> MemoryWorkspace::runningApplications() const {
    return model_.runningApplications();
}

bool MemoryWorkspace::activate(int32_t processIdentifier) {
    // Must be read before bringToFront moves the front app. With 7 in front, activating 7 succeeds
    // without a notice, while activating 9 announces it once.
    bool changed = model_.frontPid() != processIdentifier;
    if (!model_.bringToFront(processIdentifier)) return false;
    if (changed) {
        // A copy, so the notice can still describe the app if it has quit before the loop gets
        // there.
        auto info = model_.app(processIdentifier)->info;
        loop_.post([this, info] {
            center_.post(appkit::workspaceDidActivateApplicationNotification, {{appkit::workspaceApplicationKey, info}});
        });
    }
    return true;
}

// The call is recorded even when it fails. The first argument must equal an installed program
// exactly; an empty list gives false.
bool MemoryWorkspace::launchApplication(const std::vector<std::string>& arguments) {
    launched_.push_back(arguments);
    return !arguments.empty() && std::find(programs_.begin(), programs_.end(), arguments.front()) != programs_.end();
}

bool MemoryWorkspace::open(const std::string& urlOrPath) {
    if (urlOrPath.empty() || opensNothing_) return false;
    opened_.push_back(urlOrPath);
    return true;
}

void MemoryWorkspace::wake() {
    loop_.post([this] { center_.post(appkit::workspaceDidWakeNotification); });
}

// The requested size is ignored; an app without an identifier has no icon.
std::optional<appkit::Image> MemoryWorkspace::applicationIcon(const appkit::RunningApplication& application,
                                                              int) const {
    if (!application.bundleIdentifier) return std::nullopt;
    auto icon = icons_.find(*application.bundleIdentifier);
    return icon == icons_.end() ? std::nullopt : std::optional<appkit::Image>(icon->second);
}

}  // namespace desktop

#pragma once
// The workspace of the in-memory desktop: the model's apps, activation that moves the front app
// (announced on the main loop), links opened and programs started (kept for tests), icons as
// scripted by app id, and a window list the test sets (none, as on Wayland, until it does).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace foundation {
class MainLoop;
}

namespace desktop {

class DesktopModel;

class MemoryWorkspace final : public appkit::Workspace {
public:
    MemoryWorkspace(DesktopModel& model, foundation::MainLoop& loop) : model_(model), loop_(loop) {}
    std::optional<appkit::RunningApplication> frontmostApplication() const override;
    std::optional<std::string> frontWindowName() const override { return frontWindowName_; }
    std::vector<appkit::RunningApplication> runningApplications() const override;
    bool activate(int32_t processIdentifier) override;
    bool open(const std::string& urlOrPath) override;
    foundation::NotificationCenter& notificationCenter() override { return center_; }
    std::optional<appkit::Image> applicationIcon(const appkit::RunningApplication& application,
                                                 int pixels) const override;
    std::optional<std::vector<appkit::WindowListEntry>> onScreenWindows() const override { return windows_; }
    // Starts nothing; records the call and answers whether the program is one the test installed.
    bool launchApplication(const std::vector<std::string>& arguments) override;

    void wake();  // the machine woke from sleep
    const std::vector<std::string>& openedURLs() const { return opened_; }
    // From now on nothing opens (no browser, no file manager): open() records nothing and refuses.
    void setOpensNothing(bool nothing) { opensNothing_ = nothing; }
    // The icon of the apps with this identifier, whatever size is asked.
    void setIcon(const std::string& bundleIdentifier, appkit::Image icon) { icons_[bundleIdentifier] = std::move(icon); }
    void setOnScreenWindows(std::optional<std::vector<appkit::WindowListEntry>> windows) {
        windows_ = std::move(windows);
    }
    void installProgram(const std::string& program) { programs_.push_back(program); }
    // The name the window in front gives of itself (a window of no known process has only that).
    void setFrontWindowName(std::optional<std::string> name) { frontWindowName_ = std::move(name); }
    const std::vector<std::vector<std::string>>& launched() const { return launched_; }

private:
    DesktopModel& model_;
    foundation::MainLoop& loop_;
    foundation::NotificationCenter center_;
    std::vector<std::string> opened_;
    bool opensNothing_ = false;
    std::map<std::string, appkit::Image> icons_;
    std::optional<std::vector<appkit::WindowListEntry>> windows_;
    std::vector<std::string> programs_;
    std::vector<std::vector<std::string>> launched_;
    std::optional<std::string> frontWindowName_;
};

}  // namespace desktop

#pragma once
// This application on the in-memory desktop: it is one of the model's apps, so activating it
// moves the front app; quits, reopens and opened links are driven by the test as the system
// would send them; windows are opened by the test and closing one is announced.
#include <memory>

#include "Platform/AppKit/Application.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace foundation {
class MainLoop;
}

namespace desktop {

class MemoryWorkspace;
class DesktopModel;

class MemoryApplication final : public appkit::Application {
public:
    MemoryApplication(DesktopModel& model, MemoryWorkspace& workspace, foundation::MainLoop& loop, int32_t ownPid);

    // What the system sends.
    void reopen();
    void openURLs(const std::vector<std::string>& urls, std::optional<int32_t> senderProcessIdentifier = std::nullopt);
    int64_t openWindow(appkit::WindowInfo window);  // returns its number
    void setScreens(std::vector<appkit::Screen> screens) { screens_ = std::move(screens); }
    bool isTerminated() const { return terminated_; }
    int beepCount() const { return beeps_; }

    void setDelegate(appkit::ApplicationDelegate* delegate) override { delegate_ = delegate; }
    void run() override;
    bool terminate(const std::optional<appkit::QuitEvent>& event) override;
    appkit::ActivationPolicy activationPolicy() const override;
    bool setActivationPolicy(appkit::ActivationPolicy policy) override;
    void activate() override;
    bool isActive() const override;
    void beep() override { ++beeps_; }
    void setMainMenu(std::shared_ptr<appkit::Menu> menu) override { mainMenu_ = std::move(menu); }
    std::shared_ptr<appkit::Menu> mainMenu() const override { return mainMenu_; }
    std::vector<appkit::WindowInfo> windows() const override { return windows_; }
    void closeWindow(int64_t number) override;
    std::vector<appkit::Screen> screens() const override { return screens_; }
    foundation::NotificationCenter& notificationCenter() override { return center_; }

private:
    DesktopModel& model_;
    MemoryWorkspace& workspace_;
    foundation::MainLoop& loop_;
    int32_t ownPid_;
    appkit::ApplicationDelegate* delegate_ = nullptr;
    std::shared_ptr<appkit::Menu> mainMenu_;
    std::vector<appkit::WindowInfo> windows_;
    std::vector<appkit::Screen> screens_;
    foundation::NotificationCenter center_;
    int64_t nextWindow_ = 1;
    int beeps_ = 0;
    bool terminated_ = false;
};

}  // namespace desktop

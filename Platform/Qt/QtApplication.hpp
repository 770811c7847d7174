#pragma once
// This application on a Qt desktop: run() tells the delegate launching finished and runs the
// main loop (Qt's, through QtRunLoopDriver) until terminate() is granted. Windows are Qt's
// top-level widgets, numbered in the order they are first seen; focus changes and closes are
// posted on the notification centre; screens are Qt's, the primary first, in the platform's
// coordinates. Links handed over by a later start arrive through openURLs. SIGTERM and SIGINT
// are quit requests (QuitEvent reason "received SIGTERM"), asked of the delegate as any quit. A
// granted quit closes open menus and modal dialogs, whose own loops would hold the end back.
#include <memory>

#include "Platform/AppKit/Application.hpp"

namespace qtdesktop {

class QtApplication final : public appkit::Application {
public:
    QtApplication();  // after the QApplication
    ~QtApplication() override;

    // What the desktop sends.
    void openURLs(const std::vector<std::string>& urls, std::optional<int32_t> senderProcessIdentifier = std::nullopt);
    void reopen();
    bool isTerminated() const;

    void setDelegate(appkit::ApplicationDelegate* delegate) override;
    void run() override;
    bool terminate(const std::optional<appkit::QuitEvent>& event = std::nullopt) override;
    appkit::ActivationPolicy activationPolicy() const override;
    bool setActivationPolicy(appkit::ActivationPolicy policy) override;
    void activate() override;
    bool isActive() const override;
    void beep() override;
    void setMainMenu(std::shared_ptr<appkit::Menu> menu) override;
    std::shared_ptr<appkit::Menu> mainMenu() const override;
    std::vector<appkit::WindowInfo> windows() const override;
    void closeWindow(int64_t number) override;
    std::vector<appkit::Screen> screens() const override;
    foundation::NotificationCenter& notificationCenter() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop

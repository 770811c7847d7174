#pragma once
// The application delegate of the desktop application: at launch it puts the tray item up with
// the status menu (the status line on top, About, Quit); "quendra:" links opened with the
// application (by xdg-open, a desktop shortcut, or a later start handing its link over) are
// logged and shown on the status line; About shows the About panel with the bundle's versions;
// Quit ends the run. It works on the platform interfaces only, so the in-memory desktop tests it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Application.hpp"

namespace appkit {
class Menu;
class MenuItem;
class Panels;
class StatusBar;
class StatusItem;
}  // namespace appkit

namespace foundation {
class ProcessInfo;
}

namespace quendra {

// The tray item's menu as the delegate builds it. The status line is a disabled item.
struct TrayMenu {
    std::shared_ptr<appkit::Menu> menu;
    std::shared_ptr<appkit::MenuItem> statusLine;
    void setStatus(const std::string& text);
};
TrayMenu makeTrayMenu(std::function<void()> showAbout, std::function<void()> quit);

class DesktopDelegate final : public appkit::ApplicationDelegate {
public:
    DesktopDelegate(appkit::Application& application, appkit::StatusBar& statusBar, appkit::Panels& panels,
                    const foundation::ProcessInfo& process);
    ~DesktopDelegate() override;

    void applicationDidFinishLaunching() override;
    appkit::TerminateReply applicationShouldTerminate(const std::optional<appkit::QuitEvent>& event) override;
    void applicationOpenURLs(const std::vector<std::string>& urls,
                             std::optional<int32_t> senderProcessIdentifier) override;

    const TrayMenu& trayMenu() const { return menu_; }

private:
    appkit::Application& application_;
    appkit::StatusBar& statusBar_;
    appkit::Panels& panels_;
    const foundation::ProcessInfo& process_;
    TrayMenu menu_;
    std::shared_ptr<appkit::StatusItem> item_;
};

}  // namespace quendra

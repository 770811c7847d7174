#pragma once
// The shell's menu pieces: the main menu its windows take their keys from, the status menu's
// watch (rebuilt before it opens; the Option rows followed every 0.1 s while it is open), and
// the task-bar watch that makes the application regular while one of its windows counts.
#include <functional>
#include <memory>

#include "Platform/AppKit/Menu.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

namespace appkit {
class Application;
class KeyboardEvents;
class Panels;
}  // namespace appkit
namespace foundation {
class MainLoop;
}

namespace quendra {

class KeyValueStore;

// Close Window (Ctrl+W) and Quit Quendra (Ctrl+Q); Edit: Undo, Redo, Cut, Copy, Paste, Select All.
std::shared_ptr<appkit::Menu> makeMainMenu(appkit::Application& application);

class StatusMenuWatch final : public appkit::MenuDelegate {
public:
    StatusMenuWatch(appkit::KeyboardEvents& keyboard, foundation::MainLoop& loop, std::function<void()> rebuild,
                    std::function<void()> followOption);
    ~StatusMenuWatch() override;
    void menuNeedsUpdate(appkit::Menu&) override;
    void menuWillOpen(appkit::Menu&) override;
    void menuDidClose(appkit::Menu&) override;
    bool watching() const { return watch_.isValid(); }

private:
    foundation::MainLoop& loop_;
    std::function<void()> rebuild_, followOption_;
    foundation::TimerHandle watch_;
};

// Regular (in the task bar, activated) while a counted window is open, else tray only.
class DockWatcher {
public:
    DockWatcher(appkit::Application& application, appkit::Panels& panels, KeyValueStore& defaults,
                foundation::MainLoop& loop);
    ~DockWatcher();
    void start();   // observes the windows once, and applies the rule now
    void update();  // the rule applied to the application's windows now
    // A refused quit: closes the counted windows and shows the note the first time.
    void closeWindowsInsteadOfQuit();

private:
    appkit::Application& application_;
    appkit::Panels& panels_;
    KeyValueStore& defaults_;
    foundation::MainLoop& loop_;
    std::vector<foundation::ObserverToken> tokens_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendra

#pragma once
// Opening the Settings window: the page asked for, or the one shown last ("settingsLastPage";
// General when absent or unknown), is selected first; the window is made on the first open
// (centred, kept for the run, only hidden when closed) and follows every page change with its
// title and "settingsLastPage"; 0.05 s after each open it is brought to the front. Main loop
// only. Qt stays out of this header.
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class MainLoop;
}

namespace quendra {

class KeyValueStore;
class SettingsWindow;
class TabSelection;

class SettingsWindowController {
public:
    using MakeWindow = std::function<std::unique_ptr<SettingsWindow>()>;
    static constexpr const char* kLastPageKey = "settingsLastPage";
    static constexpr double kBringForwardDelay = 0.05;

    SettingsWindowController(KeyValueStore& defaults, TabSelection& selection, foundation::MainLoop& loop,
                             MakeWindow makeWindow);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    void open(std::optional<SettingsTab> tab);
    static SettingsTab lastPage(const KeyValueStore& defaults);
    SettingsWindow* window() const { return window_.get(); }
    // The window exists, is visible and is the active window.
    bool isWindowKey() const;

private:
    void pageChanged(SettingsTab tab);
    void bringForward();

    KeyValueStore& defaults_;
    TabSelection& selection_;
    foundation::MainLoop& loop_;
    MakeWindow makeWindow_;
    std::unique_ptr<SettingsWindow> window_;
    foundation::Subscription pageChanges_;
    foundation::TimerHandle bringForward_;
};

// Whether the application's Settings window (the last controller made) is the key window.
bool isSettingsWindowKey();

}  // namespace quendra

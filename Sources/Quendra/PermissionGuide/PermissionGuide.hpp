#pragma once
// The permission guide: opens the desktop's settings app at the pane of a grant and shows a small
// floating panel beside its window that says which switch to turn on, polling the grant five
// times a second; once the grant comes the panel shows a done notice for 3 s and closes itself.
// At most one guide is open; a new one replaces it. The panel stays hidden until the settings
// window is found (on X11, in the window list: 12 pt beside it, its top 52 pt below the window's
// top, on the side with room, kept on the screen); where the desktop lists no windows (Wayland)
// or no settings app is installed, it stands at the top right of the main screen and counts as
// placed. Log lines: "setup: asked for accessibility" and "setup: guide <pane> <step>".
// Main loop only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"
#include "Sources/Quendra/PermissionGuide/SettingsApps.hpp"

class QWidget;

namespace appkit {
class Application;
class FloatingPanel;
class Panels;
class Workspace;
}  // namespace appkit
namespace foundation {
class Dispatcher;
}

namespace quendra {

class PermissionGrants;
class PermissionGuide;

// The process's guide once the application installed it: opens System Settings at the pane and
// shows the guide; nothing without one.
void showPermissionGuide(SystemSettingsPane pane);

class PermissionGuide {
public:
    // The panel's content for a model; the real one is the guide panel's widget.
    using ContentMaker = std::function<std::unique_ptr<QWidget>(GuideModel& model, PermissionGuide& guide)>;
    struct Services {
        appkit::Panels& panels;
        appkit::Workspace& workspace;
        appkit::Application& application;  // its screens
        foundation::Dispatcher& dispatcher;
        PermissionGrants& grants;
        std::string currentDesktop;  // XDG_CURRENT_DESKTOP, which picks the settings app
        ContentMaker makeContent;    // empty: the guide panel's widget
    };

    static constexpr double gap = 12;         // between the settings window and the panel
    static constexpr double topDrop = 52;     // the panel's top below the window's top
    static constexpr double pollSeconds = 0.2;
    static constexpr double recheckSeconds = 1.0;
    static constexpr double panelWidth = 310;

    explicit PermissionGuide(Services services);
    ~PermissionGuide();
    PermissionGuide(const PermissionGuide&) = delete;
    PermissionGuide& operator=(const PermissionGuide&) = delete;

    // The process-wide guide, installed by the application at launch (none removes it).
    static void install(std::unique_ptr<PermissionGuide> guide);
    static PermissionGuide* shared();

    // The system's address of a pane (kept for the pictures and checks; Linux opens the
    // settings app instead).
    static std::string deepLink(SystemSettingsPane pane);

    void show(SystemSettingsPane pane);
    // The first ask for accessibility: the desktop's own prompt, the guide, a second look 1 s later.
    void askForAccessibility();
    // Starts the settings app at the pane; false when none could be started.
    bool openPane(SystemSettingsPane pane);
    void showPanel(SystemSettingsPane pane);
    void update(bool granted);
    void close();
    void place();

    // The settings app's window in screen coordinates (bottom-left origin); none when not found
    // or not bigger than 300 by 200.
    std::optional<appkit::Rect> systemSettingsFrame() const;
    bool promptOnScreen() const;
    void recheckAfterAsking();

    GuideModel* model() const { return model_.get(); }
    appkit::FloatingPanel* panel() const { return panel_.get(); }
    bool placedOnce() const { return placedOnce_; }
    // Told after the guide opened or closed (the settings pages follow it).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void fitSize(double keepingTop);
    appkit::Size fittingSize() const;
    std::vector<SettingsApp> apps() const { return settingsAppsFor(services_.currentDesktop); }
    bool windowListKnown() const;
    void standAlone();
    appkit::Rect visibleFrameFor(const appkit::Rect& frame) const;

    Services services_;
    std::unique_ptr<GuideModel> model_;
    std::unique_ptr<QWidget> content_;
    std::shared_ptr<appkit::FloatingPanel> panel_;
    foundation::TimerHandle timer_, recheck_;
    std::optional<double> doneTop_;
    bool placedOnce_ = false;
    std::optional<SettingsApp> app_;  // the settings app the guide started
    bool noSettingsApp_ = false;      // none could be started: the panel stands alone
    std::function<void()> onChange_;
};

}  // namespace quendra

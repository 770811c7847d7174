#pragma once
// What Get Help's buttons do to the system: a settings finding's fix and a log finding's action
// button. Both run on the main loop and return the note the card shows under its button. The
// services come from the application (the listening toggle, the settings window and its
// highlight, the workspace); one that is missing does nothing.
#include "Sources/Quendra/Help/SettingsFindings.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace appkit {
class Workspace;
}
namespace foundation {
class MainLoop;
class NotificationCenter;
}  // namespace foundation

namespace quendra {

class Settings;

// Posted (no object) to load the speech model again after a failed load.
inline constexpr const char* kRetrySpeechModelNotification = "QuendraRetrySpeechModel";

namespace GetHelp {

struct HelpServices {
    Settings& settings;
    foundation::NotificationCenter& notifications;
    std::function<void()> toggleListening;                           // the Ctrl+Alt+W action
    std::function<void(std::string_view page)> openSettingsPage;     // a settings page's raw value (else the last page)
    std::function<void(std::string_view anchor, double seconds)> flash;  // the shared settings highlight
    std::function<void(double seconds, std::function<void()> work)> later;  // on the main loop
    std::function<bool(const std::string& url)> openURL;            // the workspace
    // The desktop's own settings pane for a system-settings link; nothing opens when the desktop
    // has none.
    std::function<bool(const std::string& url)> openSettingsPane;
};

inline constexpr double kFlashDelaySeconds = 0.2;

// The application's services: the settings window (`SettingsView::open`), the shared settings
// highlight, delays on `mainLoop`, links through `workspace`; `toggleListening` is the
// application delegate's listening toggle (empty before it exists). This desktop has no
// system settings pane to open.
HelpServices applicationServices(Settings& settings, foundation::NotificationCenter& notifications,
                                 foundation::MainLoop& mainLoop, appkit::Workspace& workspace,
                                 std::function<void()> toggleListening);

std::optional<std::string> applyFix(SettingsFix fix, const HelpServices& services);
std::optional<std::string> runAction(const LogCheck::Short::Action& action, const HelpServices& services);

}  // namespace GetHelp
}  // namespace quendra

#pragma once
// Fills a platform menu with the status menu's rows: information lines drawn in their font and
// colour, commands with their key equivalents (Command, or Control-Option for paste last), state,
// subtitle, represented object (the action's case name) and tooltips, the Option items hidden
// (the menu controller shows them while Option is held), the Help submenu. Quit asks the
// application to terminate; every other command goes to the target.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/Menu.hpp"
#include "Sources/Quendra/Menu/StatusMenuRow.hpp"

namespace appkit {
class Application;
}

namespace quendra::StatusMenu {

using Target = std::function<void(Action)>;

// Replaces the menu's items.
void fill(appkit::Menu& menu, const std::vector<Row>& rows, Target target, appkit::Application& application);
// The same items, but every command asks the application to terminate: only for the shortcut
// sheet's check, which reads titles and keys and never chooses an item.
void fillForSheetCheck(appkit::Menu& menu, const std::vector<Row>& rows, appkit::Application& application);

// A disabled item without action or key whose title is drawn in the given style.
std::shared_ptr<appkit::MenuItem> infoItem(const std::string& text, appkit::InfoTitleStyle style);

// "Pastes your last dictation into the app in front. Ctrl+Alt+V works from any app."
std::string pasteLastToolTip();
// "Also Ctrl+Alt+W from any app"
std::string toggleWakeToolTip();

}  // namespace quendra::StatusMenu

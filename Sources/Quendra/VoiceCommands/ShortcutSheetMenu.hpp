#pragma once
// The shortcut sheet's tie to the status menu: the menu state it assumes when none is given (the
// "3-ready-wake-on" sample with the user's wake phrase and Read Aloud), the row of the menu's own
// keys, and the sections with that row.
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"
#include "Sources/Quendra/Menu/StatusMenuRow.hpp"
#include "Sources/Quendra/Menu/StatusMenuState.hpp"

#include <optional>
#include <vector>

namespace quendra {

class Settings;

namespace ShortcutSheet {

StatusMenu::State menuState(const Settings& settings);
// The top-level action rows (the Help submenu is not entered) as the sheet reads them.
std::vector<MenuKey> menuKeys(const std::vector<StatusMenu::Row>& rows);
std::optional<Row> menuRow(const StatusMenu::State& state);
// For the window: the row for the menu state assumed for the settings.
std::optional<Row> sheetMenuRow(const Settings& settings);
// The sections with the menu row of `state` (none: the state assumed for the settings).
std::vector<Section> sectionsWithMenu(const Settings& settings, const std::optional<StatusMenu::State>& state,
                                      const Availability& available = isAvailable);

}  // namespace ShortcutSheet
}  // namespace quendra

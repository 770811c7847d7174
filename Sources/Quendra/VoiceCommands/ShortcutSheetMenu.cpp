/*
 * Feeds the sheet with the status menu's own keys: settings become a menu state, the state becomes
 * menu rows, their commands become keys, and the keys become one sheet row that goes into the
 * sections.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetMenu.hpp"

#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <stdexcept>

namespace quendra::ShortcutSheet {

StatusMenu::State menuState(const Settings& settings) {
    StatusMenu::State state;
    try {
        // If the sample lookup throws std::out_of_range, the state keeps its defaults and is only
        // made ready.
        state = StatusMenu::sample("3-ready-wake-on");
    } catch (const std::out_of_range&) {
        state.readiness = StatusMenu::Readiness::ready();
    }
    state.wakePhrase = settings.wakePhrase;
    state.readAloudShown = settings.readAloud || settings.readAloudPending;
    return state;
}

std::vector<MenuKey> menuKeys(const std::vector<StatusMenu::Row>& rows) {
    std::vector<MenuKey> keys;
    // row.command() is null for a row that is no command; such rows are skipped.
    for (const auto& row : rows)
        if (const auto* command = row.command())
            keys.push_back({std::string(StatusMenu::caseName(command->action)), command->key});
    return keys;
}

// The inner call picks the overload for a list of keys, so this does not call itself.
std::optional<Row> menuRow(const StatusMenu::State& state) { return menuRow(menuKeys(StatusMenu::rows(state))); }

std::optional<Row> sheetMenuRow(const Settings& settings) { return menuRow(menuState(settings)); }

std::vector<Section> sectionsWithMenu(const Settings& settings, const std::optional<StatusMenu::State>& state,
                                      const Availability& available) {
    return sections(settings, menuRow(state ? *state : menuState(settings)), available);
}

}  // namespace quendra::ShortcutSheet

/*
 * Picks the Your Speed row and its neighbours out of the finished menu as text, and writes the
 * speed texts into a State before `rows` turns it into that menu.
 */
#include "Sources/Quendra/Menu/StatusMenuSpeed.hpp"

#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

namespace quendra::StatusMenu {

std::vector<std::string> textLines(const State& state) {
    const auto menu = rows(state);
    for (size_t i = 0; i < menu.size(); ++i) {
        const Row::Command* command = menu[i].command();
        if (!command || command->action != Action::yourSpeed) continue;
        std::vector<std::string> lines;
        // Near the top the window starts at row 0, since `i - 2` would wrap around in size_t.
        for (size_t j = i >= 2 ? i - 2 : 0; j <= i + 1 && j < menu.size(); ++j) lines.push_back(menu[j].textLine());
        return lines;
    }
    return {"none"};
}

void fillSpeedLine(State& state, const SpeedLog& log, const TypingSpeeds& typing, bool tracking, foundation::Date now,
                   const foundation::Calendar& calendar) {
    // Cleared first, so a State that is filled again keeps no old row when `menuLine` gives
    // nothing.
    state.speedTitle.reset();
    state.speedSubtitle.reset();
    if (auto line = YourSpeed::menuLine(log, typing, tracking, now, calendar)) {
        state.speedTitle = line->first;
        state.speedSubtitle = line->second;
    }
}

}  // namespace quendra::StatusMenu

#pragma once
// The status menu's speed row, read from the speed log each time the menu is rebuilt: the title
// and second line of `YourSpeed::menuLine`, or no row.
#include "Sources/Quendra/Menu/StatusMenuState.hpp"

#include "Platform/Foundation/Dates.hpp"

#include <string>
#include <vector>

namespace foundation {
class Calendar;
}

namespace quendra {
struct SpeedLog;
struct TypingSpeeds;
}

namespace quendra::StatusMenu {

// The plain lines of the two rows before the Your Speed row, the row and the one after it;
// ["none"] when the menu has no such row.
std::vector<std::string> textLines(const State& state);

void fillSpeedLine(State& state, const SpeedLog& log, const TypingSpeeds& typing, bool tracking, foundation::Date now,
                   const foundation::Calendar& calendar);

}  // namespace quendra::StatusMenu

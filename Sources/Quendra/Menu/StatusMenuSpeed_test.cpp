/*
 * Runs one log entry through `fillSpeedLine` and `textLines`, using the same State throughout to
 * see the speed row appear and go away again.
 */
#include "Sources/Quendra/Menu/StatusMenuSpeed.hpp"

#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include <gtest/gtest.h>

namespace quendra::StatusMenu {
namespace {

TEST(StatusMenuSpeed, TheRowFollowsTheLogAfterPasteLastDictation) {
    const auto tokyo = foundation::Calendar::iso8601(*foundation::TimeZone::named("Asia/Tokyo"));
    SpeedLog log;
    // The entry is dated Tuesday 3 November 2026 and read on Thursday the 5th, inside one
    // Monday-to-Sunday ISO week, so it counts as "this week".
    log.add(SpeedUnit::words, 2880, 5, *tokyo.date({2026, 11, 3}, 12), tokyo, 1280, 160);
    State state = samples().front().state;
    EXPECT_EQ(textLines(state), std::vector<std::string>{"none"});

    fillSpeedLine(state, log, {}, true, *tokyo.date({2026, 11, 5}, 12), tokyo);
    const auto lines = textLines(state);
    // Stops here on a wrong count, because the lines below index up to 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Paste Last Dictation"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "---");
    EXPECT_EQ(lines[2], "Saved about 50 min this week — 135 wpm on average · Your Speed…");
    EXPECT_EQ(lines[3], "---");

    fillSpeedLine(state, log, {}, false, *tokyo.date({2026, 11, 5}, 12), tokyo);  // tracking off: no row
    EXPECT_EQ(textLines(state), std::vector<std::string>{"none"});
}

}  // namespace
}  // namespace quendra::StatusMenu

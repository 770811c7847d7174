#pragma once
// What the user reads of the speed log: time saved, the comparison with typing, rates, the
// status menu's speed row and the bar's rate label after a dictation. Pure functions; the
// calendar is the speed calendar (ISO 8601, current zone) and `now` the current date.
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendra::YourSpeed {

using Totals = std::map<SpeedUnit, SpeedTotals>;

// Minutes rounded by size (whole below 10, fives below 120, then tens): "less than a minute",
// "about 9 min", "about 1 h 55 min", "about 2 h".
std::string timeText(double seconds);
// The rate against a typing speed: "faster than typing", "about the same as typing", "slower
// than typing", "about 3 times typing", "more than 3 times typing".
std::string comparison(int64_t typing, double rate);
// Over the units of the table: words at the unit's typing speed, less speaking and waiting.
double timeSaved(const Totals& totals, const TypingSpeeds& typing);
// Words then Japanese (each with a dictation), then by speaking time, most first.
std::vector<SpeedUnit> orderUnits(const Totals& totals);
// Japanese when the whole log spoke more of it than of words, else words.
SpeedUnit mainUnit(const SpeedLog& log, foundation::Date now, const foundation::Calendar& calendar);
// "26 Sep": day, then the English short month, in the calendar's zone.
std::string dayText(foundation::Date date, const foundation::Calendar& calendar);
// "138 wpm", "300文字/分".
std::string rateText(double rate, bool japanese);
// "12,345" (en_US grouping).
std::string groupedNumber(int64_t value);

// The rate of a finished dictation, with its count first when asked ("101 words · 138 wpm");
// nothing under 3 s or a count below 1.
std::optional<std::string> rateLabel(int64_t count, SpeedUnit unit, bool withCount, double seconds);
// The label the bar shows after a pasted dictation: only while the bar, speed tracking and the
// speed-on-bar switch are all on; the word-count switch adds the count.
struct BarSwitches {
    bool showBar = false;
    bool trackSpeed = false;
    bool showSpeedOnBar = false;
    bool showWordCount = false;
};
std::optional<std::string> barRateLabel(int64_t count, SpeedUnit unit, double seconds, const BarSwitches& switches);

// The status menu's speed row, title and second line ("Saved about 50 min this week", "135 wpm
// on average · Your Speed…"): with tracking on, from 5 dictations in the log, when this week
// counted speaking time in its first unit.
std::optional<std::pair<std::string, std::string>> menuLine(const SpeedLog& log, const TypingSpeeds& typing,
                                                            bool tracking, foundation::Date now,
                                                            const foundation::Calendar& calendar);

// The whole log holds fewer than this many dictations: the pane shows no numbers, the menu no row.
inline constexpr int64_t kDictationsBeforeNumbers = 5;

}  // namespace quendra::YourSpeed

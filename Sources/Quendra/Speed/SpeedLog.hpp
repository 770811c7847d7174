#pragma once
// The speed log: for every calendar week and unit, the words (or Japanese characters) pasted by
// dictation, the seconds spoken, the seconds waited for the text and the number of dictations.
// Counts and seconds only, never a word of what was said. Weeks are ISO 8601 weeks (Monday
// first) in the current time zone, keyed by their Monday as "yyyy-mm-dd".
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Settings/SpeedUnit.hpp"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class JSONWriter;
}

namespace quendra {

struct SpeedTotals {
    int64_t words = 0;       // or characters, for Japanese
    double recording = 0;    // seconds spoken
    double waiting = 0;      // seconds waited for the text after speaking
    int64_t dictations = 0;
    bool operator==(const SpeedTotals&) const = default;

    SpeedTotals& operator+=(const SpeedTotals& other);
    // The four keys "words", "recording", "waiting", "dictations" and nothing else.
    void writeJSON(foundation::JSONWriter& writer) const;
    static SpeedTotals fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

// The calendar every speed figure is filed and summed with: ISO 8601 in the current time zone,
// made afresh at each use so a change of zone takes effect at once.
foundation::Calendar speedCalendar();

struct SpeedLog {
    struct Week {
        std::string week;  // the key of its Monday
        SpeedUnit unit = SpeedUnit::words;
        SpeedTotals totals;
        bool operator==(const Week&) const = default;
    };
    enum class Period { week, month, all };

    std::optional<foundation::Date> since;  // the first recorded dictation
    std::vector<Week> weeks;                // one per week and unit, by key then unit name
    bool operator==(const SpeedLog&) const = default;

    // The first instant of the date's week (the start of its day when the calendar has no week).
    static foundation::Date weekStart(foundation::Date date, const foundation::Calendar& calendar);
    // "%04d-%02d-%02d" of the week's Monday.
    static std::string weekKey(foundation::Date date, const foundation::Calendar& calendar);
    // Midnight at the start of the day a key names; nothing unless the key holds exactly three
    // numbers (pieces between "-") that make a day.
    static std::optional<foundation::Date> weekDate(const std::string& key, const foundation::Calendar& calendar);

    // Files a dictation's figures under the date's week: `since` is set once, the week's entry
    // of the unit grows or is made in its sorted place.
    void add(SpeedUnit unit, int64_t words, int64_t dictations, foundation::Date date,
             const foundation::Calendar& calendar, double recording, double waiting);
    // The totals per unit of the weeks in the period: this week's key; the weeks whose Thursday
    // lies in now's month; every week.
    std::map<SpeedUnit, SpeedTotals> totals(Period period, foundation::Date now,
                                            const foundation::Calendar& calendar) const;
    // The sum of dictations over every week of both units.
    int64_t dictationCount() const;
    // Each week of the unit with speaking time, oldest first: its Monday and words per minute.
    struct WeekSpeed {
        foundation::Date start;
        double perMinute = 0;
    };
    std::vector<WeekSpeed> weeklySpeeds(SpeedUnit unit, const foundation::Calendar& calendar) const;

    // speed-totals.json: {"since": <reference seconds>, "weeks": [{"week", "unit", "totals"}]};
    // "since" left out when absent.
    void writeJSON(foundation::JSONWriter& writer) const;
    // Throws JSONReadError for a missing key, a wrong type or an unknown unit.
    static SpeedLog fromJSON(const nlohmann::json& object);
};

// "week", "month", "all"; nothing for any other text.
std::optional<SpeedLog::Period> speedPeriodFromRawValue(const std::string& text);
const char* rawValue(SpeedLog::Period period);

}  // namespace quendra

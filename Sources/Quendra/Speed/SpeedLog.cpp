/*
 * Files dictation figures into weekly entries and sums them back out by period, by week or in all.
 * A date becomes a text key through weekStart and weekKey; weekDate goes the other way, so both
 * directions need the same calendar for a key to name the same instant. Entries filed by add stay
 * sorted, which weeklySpeeds and the JSON array rely on for their order. Reading JSON keeps the
 * file's order and does not check the week keys, so an unreadable key survives loading and is
 * passed over where a date is needed.
 */
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Foundation/RawValue.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace quendra {

SpeedTotals& SpeedTotals::operator+=(const SpeedTotals& other) {
    words += other.words;
    recording += other.recording;
    waiting += other.waiting;
    dictations += other.dictations;
    return *this;
}

void SpeedTotals::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("words").value(words);
    writer.key("recording").value(recording);
    writer.key("waiting").value(waiting);
    writer.key("dictations").value(dictations);
    writer.endObject();
}

SpeedTotals SpeedTotals::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    requireObject(object);
    // The values fill the struct by position, so their order must follow the field order of
    // SpeedTotals.
    return {integer(object, "words"), number(object, "recording"), number(object, "waiting"),
            integer(object, "dictations")};
}

foundation::Calendar speedCalendar() { return foundation::Calendar::iso8601(foundation::TimeZone::current()); }

foundation::Date SpeedLog::weekStart(foundation::Date date, const foundation::Calendar& calendar) {
    if (auto start = calendar.startOfWeek(date)) return *start;
    return calendar.startOfDay(date).value_or(date);
}

std::string SpeedLog::weekKey(foundation::Date date, const foundation::Calendar& calendar) {
    // The fallback Day keeps the key printable when the calendar cannot name the day.
    const auto day = calendar.day(weekStart(date, calendar)).value_or(foundation::Calendar::Day{});
    char key[48];
    // Zero padding makes text order equal date order for four-digit years, which the sort in add
    // depends on.
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", day.year, day.month, day.day);
    return key;
}

std::optional<foundation::Date> SpeedLog::weekDate(const std::string& key, const foundation::Calendar& calendar) {
    std::vector<int> numbers;
    size_t start = 0;
    // The last piece ends at key.size(), which moves start one past it and ends the loop.
    while (start <= key.size()) {
        size_t end = key.find('-', start);
        if (end == std::string::npos) end = key.size();
        if (end > start) {
            int value = 0;
            const char* first = key.data() + start;
            const char* last = key.data() + end;
            if (*first == '+') ++first;  // a sign, as a base-10 reading allows
            // A piece counts when the whole of it is a number: 26 is kept, 26x is dropped, and so
            // is a lone plus sign.
            auto [stop, error] = std::from_chars(first, last, value);
            if (error == std::errc() && stop == last && first != last) numbers.push_back(value);
        }
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    return calendar.date({numbers[0], numbers[1], numbers[2]});
}

void SpeedLog::add(SpeedUnit unit, int64_t words, int64_t dictations, foundation::Date date,
                   const foundation::Calendar& calendar, double recording, double waiting) {
    if (!since) since = date;
    const std::string key = weekKey(date, calendar);
    const SpeedTotals added{words, recording, waiting, dictations};
    for (auto& entry : weeks)
        if (entry.week == key && entry.unit == unit) {
            // Growing an entry leaves the keys as they were, so no new sort is needed.
            entry.totals += added;
            return;
        }
    weeks.push_back({key, unit, added});
    std::stable_sort(weeks.begin(), weeks.end(), [](const Week& a, const Week& b) {
        if (a.week != b.week) return a.week < b.week;
        // Units of the same week go by name, so japanese comes before words.
        return foundation::rawValue(a.unit) < foundation::rawValue(b.unit);
    });
}

std::map<SpeedUnit, SpeedTotals> SpeedLog::totals(Period period, foundation::Date now,
                                                  const foundation::Calendar& calendar) const {
    const std::string thisWeek = period == Period::week ? weekKey(now, calendar) : std::string();
    auto chosen = [&](const Week& entry) {
        switch (period) {
            case Period::week: return entry.week == thisWeek;
            case Period::all: return true;
            case Period::month: {
                auto monday = weekDate(entry.week, calendar);
                if (!monday) return false;
                // Thursday is Monday plus 3 days, and the month holding it has at least four days
                // of the week. The week of 28 September 2026 has its Thursday on 1 October, so it
                // belongs to October.
                auto thursday = calendar.date(foundation::Calendar::Component::day, 3, *monday);
                return thursday && calendar.isDateInSameMonth(*thursday, now);
            }
        }
        return false;
    };
    // Indexing creates a zero entry first, so a unit appears in the table when one of its weeks
    // was chosen and is absent otherwise.
    std::map<SpeedUnit, SpeedTotals> table;
    for (const auto& entry : weeks)
        if (chosen(entry)) table[entry.unit] += entry.totals;
    return table;
}

int64_t SpeedLog::dictationCount() const {
    int64_t count = 0;
    for (const auto& entry : weeks) count += entry.totals.dictations;
    return count;
}

std::vector<SpeedLog::WeekSpeed> SpeedLog::weeklySpeeds(SpeedUnit unit, const foundation::Calendar& calendar) const {
    std::vector<WeekSpeed> points;
    for (const auto& entry : weeks) {
        if (entry.unit != unit) continue;
        auto start = weekDate(entry.week, calendar);
        // Written as not above 0 so that a NaN is skipped as well, and the division below has a
        // positive divisor.
        if (!start || !(entry.totals.recording > 0)) continue;
        points.push_back({*start, double(entry.totals.words) * 60 / entry.totals.recording});
    }
    return points;
}

void SpeedLog::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    if (since) writer.key("since").dateValue(*since);
    writer.key("weeks").beginArray();
    for (const auto& entry : weeks) {
        writer.beginObject();
        writer.key("week").value(entry.week);
        writer.key("unit").value(foundation::rawValue(entry.unit));
        writer.key("totals");
        entry.totals.writeJSON(writer);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

SpeedLog SpeedLog::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    requireObject(object);
    SpeedLog log;
    // A null since reads the same as a missing one.
    if (object.contains("since") && !object.at("since").is_null()) log.since = date(object, "since");
    for (const auto& item : array(object, "weeks")) {
        requireObject(item);
        const std::string unitName = string(item, "unit");
        auto unit = foundation::fromRawValue<SpeedUnit>(unitName);
        // One unknown unit fails the whole read rather than dropping its week, so the caller
        // learns of it.
        if (!unit) throw foundation::JSONReadError("unknown speed unit \"" + unitName + "\"");
        log.weeks.push_back({string(item, "week"), *unit, SpeedTotals::fromJSON(foundation::jsonread::object(item, "totals"))});
    }
    return log;
}

std::optional<SpeedLog::Period> speedPeriodFromRawValue(const std::string& text) {
    if (text == "week") return SpeedLog::Period::week;
    if (text == "month") return SpeedLog::Period::month;
    if (text == "all") return SpeedLog::Period::all;
    return std::nullopt;
}

const char* rawValue(SpeedLog::Period period) {
    return period == SpeedLog::Period::week ? "week" : period == SpeedLog::Period::month ? "month" : "all";
}

}  // namespace quendra

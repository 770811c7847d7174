#pragma once
// Calendar arithmetic in the Gregorian calendar of one time zone (ICU): moving a date by whole
// days, months or years the way people count them, so a month back from 31 March is the last
// day of February and a day across a daylight-saving change keeps the clock time; the calendar
// day of a date, a date from its day and clock time, and the start of a date's day and week.
// Weeks start on Sunday unless the calendar is the ISO 8601 one (Monday first, and the first
// week of a year the one with at least four of its days).
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Dates.hpp"

#include <optional>

namespace foundation {

class Calendar {
public:
    enum class Component { day, month, year };

    // A day of the calendar: year, month 1-12, day of the month 1-31.
    struct Day {
        int year = 0;
        int month = 0;
        int day = 0;
        bool operator==(const Day&) const = default;
    };

    explicit Calendar(TimeZone timeZone) : timeZone_(std::move(timeZone)) {}
    // The user's calendar: Gregorian in the current time zone.
    static Calendar current() { return Calendar(TimeZone::current()); }
    // The ISO 8601 calendar of a zone: weeks from Monday, a year's first week holds four of its days.
    static Calendar iso8601(TimeZone timeZone) { return Calendar(std::move(timeZone), true); }

    const TimeZone& timeZone() const noexcept { return timeZone_; }

    // `date` moved by `value` units of one component, the smaller fields kept (a day of the
    // month that the target month lacks becomes its last day); nothing when it cannot be done.
    std::optional<Date> date(Component component, int value, Date date) const;
    // Whether the two dates fall on the same calendar day in this time zone.
    bool isDateInSameDay(Date a, Date b) const;
    // Whether the two dates fall in the same month of the same year in this time zone.
    bool isDateInSameMonth(Date a, Date b) const;

    // The calendar day that holds the date; nothing when ICU cannot say.
    std::optional<Day> day(Date date) const;
    // The first instant of that clock time on that day; nothing for a day that does not exist
    // (30 February, month 13) or a time out of range.
    std::optional<Date> date(Day day, int hour = 0, int minute = 0) const;
    // The first instant of the date's day, and of its week (Sunday or, ISO 8601, Monday).
    std::optional<Date> startOfDay(Date date) const;
    std::optional<Date> startOfWeek(Date date) const;

private:
    Calendar(TimeZone timeZone, bool iso8601) : timeZone_(std::move(timeZone)), iso8601_(iso8601) {}
    TimeZone timeZone_;
    bool iso8601_ = false;
};

}  // namespace foundation

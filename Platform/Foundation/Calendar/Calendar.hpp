#pragma once
// Calendar arithmetic in the Gregorian calendar of one time zone (ICU): moving a date by whole
// days, months or years the way people count them, so a month back from 31 March is the last
// day of February and a day across a daylight-saving change keeps the clock time.
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Dates.hpp"

#include <optional>

namespace foundation {

class Calendar {
public:
    enum class Component { day, month, year };

    explicit Calendar(TimeZone timeZone) : timeZone_(std::move(timeZone)) {}
    // The user's calendar: Gregorian in the current time zone.
    static Calendar current() { return Calendar(TimeZone::current()); }

    const TimeZone& timeZone() const noexcept { return timeZone_; }

    // `date` moved by `value` units of one component, the smaller fields kept (a day of the
    // month that the target month lacks becomes its last day); nothing when it cannot be done.
    std::optional<Date> date(Component component, int value, Date date) const;
    // Whether the two dates fall on the same calendar day in this time zone.
    bool isDateInSameDay(Date a, Date b) const;

    struct Day {
        int year = 0, month = 0, day = 0;  // month and day from 1
        bool operator==(const Day&) const = default;
    };
    // The year, month and day `date` falls on in this zone.
    Day day(Date date) const;
    // Whether the calendar has that day (no 30 February, no 13th month).
    static bool isValidDay(Day day);

private:
    TimeZone timeZone_;
};

}  // namespace foundation

/*
 * Does calendar arithmetic by setting a date on an ICU Gregorian calendar in the object's zone and
 * reading back a moved time or its fields. Each call builds its own ICU calendar, so calls share
 * nothing but the zone. One status runs through the ICU calls, which do nothing once it holds an
 * error, so a single check at the end covers them. isValidDay needs neither ICU nor a zone.
 */
#include "Platform/Foundation/Calendar/Calendar.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include <array>

#include <unicode/gregocal.h>

namespace foundation {

std::optional<Date> Calendar::date(Component component, int value, Date date) const {
    using namespace std::chrono;
    UCalendarDateFields field = component == Component::day     ? UCAL_DATE
                                : component == Component::month ? UCAL_MONTH
                                                                : UCAL_YEAR;
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calendar adopts the zone pointer and deletes it, hence release().
    icu::GregorianCalendar calendar(icuTimeZone(timeZone_).release(), status);
    // ICU counts whole milliseconds; the finer part of the date is carried over unchanged.
    int64_t millis = floor<milliseconds>(date.time_since_epoch()).count();
    calendar.setTime(static_cast<UDate>(millis), status);
    // ICU pins the day to the target month's length: a month back from 31 March 2024 gives 29
    // February.
    calendar.add(field, value, status);
    UDate moved = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Adding the difference to the original date, rather than returning ICU's time, is what keeps
    // the microseconds.
    return date + duration_cast<Date::duration>(milliseconds(static_cast<int64_t>(moved) - millis));
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icuTimeZone(timeZone_).release(), status);
    auto day = [&](Date date) {
        calendar.setTime(static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count()), status);
        // The extended year runs on through zero and below, whereas UCAL_YEAR restarts with the
        // era and could make two different years look equal.
        return std::array<int32_t, 3>{calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status),
                                      calendar.get(UCAL_DATE, status)};
    };
    // Both calls reuse one calendar, so each copies its fields out before the next sets a new
    // time.
    const auto first = day(a), second = day(b);
    return U_SUCCESS(status) && first == second;
}

Calendar::Day Calendar::day(Date date) const {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icuTimeZone(timeZone_).release(), status);
    calendar.setTime(static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count()), status);
    // ICU counts months from 0 and Day from 1.
    Day day{calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
            calendar.get(UCAL_DATE, status)};
    // A failure gives 0-0-0, which isValidDay refuses.
    return U_SUCCESS(status) ? day : Day{};
}

bool Calendar::isValidDay(Day day) {
    // This must come first, since the month indexes the table below.
    if (day.month < 1 || day.month > 12 || day.day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
    return day.day <= kDays[day.month - 1] + (day.month == 2 && leap ? 1 : 0);
}

}  // namespace foundation

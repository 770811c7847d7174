#include "Platform/Foundation/Calendar/Calendar.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include <array>
#include <memory>

#include <unicode/gregocal.h>

namespace foundation {
namespace {

using std::chrono::milliseconds;

UDate icuDate(Date date) {
    return static_cast<UDate>(std::chrono::floor<milliseconds>(date.time_since_epoch()).count());
}

Date fromIcuDate(UDate date) {
    return Date(std::chrono::duration_cast<Date::duration>(milliseconds(static_cast<int64_t>(date))));
}

// ICU's calendar of the zone, with the week rules of this calendar.
std::unique_ptr<icu::GregorianCalendar> icuCalendar(const TimeZone& zone, bool iso8601, UErrorCode& status) {
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuTimeZone(zone).release(), status);
    if (iso8601) {
        calendar->setFirstDayOfWeek(UCAL_MONDAY);
        calendar->setMinimalDaysInFirstWeek(4);
    } else {
        calendar->setFirstDayOfWeek(UCAL_SUNDAY);
        calendar->setMinimalDaysInFirstWeek(1);
    }
    return calendar;
}

}  // namespace

std::optional<Date> Calendar::date(Component component, int value, Date date) const {
    UCalendarDateFields field = component == Component::day     ? UCAL_DATE
                                : component == Component::month ? UCAL_MONTH
                                                                : UCAL_YEAR;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(timeZone_, iso8601_, status);
    // ICU counts whole milliseconds; the finer part of the date is carried over unchanged.
    const UDate millis = icuDate(date);
    calendar->setTime(millis, status);
    calendar->add(field, value, status);
    UDate moved = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return date + std::chrono::duration_cast<Date::duration>(milliseconds(static_cast<int64_t>(moved - millis)));
}

std::optional<Calendar::Day> Calendar::day(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(timeZone_, iso8601_, status);
    calendar->setTime(icuDate(date), status);
    Day day{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
            calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
    auto first = day(a), second = day(b);
    return first && second && *first == *second;
}

bool Calendar::isDateInSameMonth(Date a, Date b) const {
    auto first = day(a), second = day(b);
    return first && second && first->year == second->year && first->month == second->month;
}

std::optional<Date> Calendar::date(Day day, int hour, int minute) const {
    if (day.month < 1 || day.month > 12 || day.day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(timeZone_, iso8601_, status);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, day.year);
    calendar->set(UCAL_MONTH, day.month - 1);
    if (day.day > calendar->getActualMaximum(UCAL_DATE, status)) return std::nullopt;
    calendar->set(UCAL_DATE, day.day);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromIcuDate(result);
}

std::optional<Date> Calendar::startOfDay(Date date) const {
    auto today = day(date);
    if (!today) return std::nullopt;
    return this->date(*today);
}

std::optional<Date> Calendar::startOfWeek(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(timeZone_, iso8601_, status);
    calendar->setTime(icuDate(date), status);
    const int back = (calendar->get(UCAL_DAY_OF_WEEK, status) - calendar->getFirstDayOfWeek(status) + 7) % 7;
    calendar->add(UCAL_DATE, -back, status);
    Day first{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
              calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return this->date(first);
}

}  // namespace foundation

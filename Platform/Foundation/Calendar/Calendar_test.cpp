/*
 * Checks calendar moves, day and week boundaries, zone lookup and date formatting against tables
 * of ISO 8601 dates. Many cases use Tokyo, New York or Berlin so that the answer differs from the
 * one UTC would give, or so that a daylight-saving change falls inside the span. Expected values
 * are instants, so the offset in a string only says how its clock time is read.
 */
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Calendar/DateFormat.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

// Dereferences the parse result unchecked, so the string must be valid ISO 8601.
Date at(const char* iso) { return *parseISO8601(iso); }

TEST(CalendarTest, MovesDatesTheWayPeopleCount) {
    using C = Calendar::Component;
    struct Case { const char* zone; const char* from; C component; int value; const char* want; };
    // Three months back from 31 May aims at 31 February and lands on the 28th, and 29 February has
    // no counterpart in 2023. The last Berlin row goes from 08:00 to 09:00 UTC of the day before,
    // 23 hours; the row above it lies wholly after the change and moves 24.
    const std::vector<Case> cases{
        {"UTC", "2026-11-08T13:02:00Z", C::day, -7, "2026-11-01T13:02:00Z"},
        {"UTC", "2026-11-08T13:02:00Z", C::month, -1, "2026-10-08T13:02:00Z"},
        {"UTC", "2024-03-31T08:00:00Z", C::month, -1, "2024-02-29T08:00:00Z"},  // last day of February
        {"UTC", "2026-05-31T08:00:00Z", C::month, -3, "2026-02-28T08:00:00Z"},
        {"UTC", "2024-02-29T08:00:00Z", C::year, -1, "2023-02-28T08:00:00Z"},
        // A day back across the spring change keeps the clock time: 23 hours.
        {"Europe/Berlin", "2026-03-30T10:00:00+02:00", C::day, -1, "2026-03-29T10:00:00+02:00"},
        {"Europe/Berlin", "2026-03-29T10:00:00+02:00", C::day, -1, "2026-03-28T10:00:00+01:00"},
    };
    for (const auto& c : cases) {
        Calendar calendar(*TimeZone::named(c.zone));
        EXPECT_EQ(calendar.date(c.component, c.value, at(c.from)), at(c.want)) << c.zone << " " << c.from;
    }
    // The part finer than a millisecond is carried over.
    Date fine = at("2026-11-08T13:02:00Z") + std::chrono::microseconds(1234567);
    // The added 1234567 microseconds reach ICU as 1234 whole milliseconds; the remaining 567
    // microseconds must survive the move.
    EXPECT_EQ(Calendar(TimeZone::utc()).date(C::day, -1, fine), fine - std::chrono::hours(24));
}

TEST(CalendarTest, TellsTheSameDayInItsZone) {
    struct Case { const char* zone; const char* a; const char* b; bool same; };
    // 23:30 UTC is 00:30 on the 9th in Berlin but 18:30 on the 8th in New York, so the same two
    // instants give opposite answers. The last row shares month and day and differs in the year
    // alone.
    const std::vector<Case> cases{
        {"UTC", "2026-11-08T00:00:00Z", "2026-11-08T23:59:59Z", true},
        {"UTC", "2026-11-08T23:59:59Z", "2026-11-09T00:00:00Z", false},
        {"Europe/Berlin", "2026-11-08T23:30:00Z", "2026-11-09T10:00:00Z", true},   // both 9 November there
        {"America/New_York", "2026-11-08T23:30:00Z", "2026-11-09T10:00:00Z", false},
        {"UTC", "2026-11-08T12:00:00Z", "2027-11-08T12:00:00Z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Calendar(*TimeZone::named(c.zone)).isDateInSameDay(at(c.a), at(c.b)), c.same) << c.zone << " " << c.a;
}

TEST(CalendarTest, KnowsZonesByName) {
    // An unknown name gives nothing rather than falling back to another zone.
    EXPECT_FALSE(TimeZone::named("Nowhere/Atlantis"));
    EXPECT_EQ(TimeZone::named("Asia/Tokyo")->identifier(), "Asia/Tokyo");
    // The machine's zone varies, so only its having a name can be expected.
    EXPECT_FALSE(TimeZone::current().identifier().empty());
}

TEST(CalendarTest, IsoWeeksStartOnMondayInTheZone) {
    const Calendar tokyo = Calendar::iso8601(*TimeZone::named("Asia/Tokyo"));
    struct Case { const char* date; const char* weekStart; };
    // The first two rows are a minute apart on either side of Monday's midnight and give different
    // weeks. In the third, 16:00 UTC on Sunday is 01:00 on Monday in Tokyo.
    const std::vector<Case> cases{
        {"2026-11-01T23:59:00+09:00", "2026-10-26T00:00:00+09:00"},  // Sunday belongs to the week before
        {"2026-11-02T00:00:00+09:00", "2026-11-02T00:00:00+09:00"},  // Monday's first minute starts one
        {"2026-11-01T16:00:00Z", "2026-11-02T00:00:00+09:00"},        // already Monday in Tokyo
        {"2027-01-01T12:00:00+09:00", "2026-12-28T00:00:00+09:00"},  // across the year
    };
    for (const auto& c : cases) EXPECT_EQ(tokyo.startOfWeek(at(c.date)), at(c.weekStart)) << c.date;
    // The plain calendar's weeks start on Sunday.
    EXPECT_EQ(Calendar(TimeZone::utc()).startOfWeek(at("2026-11-04T10:00:00Z")), at("2026-11-01T00:00:00Z"));
    // A week across the spring change starts at Monday's midnight, not 24-hour steps back.
    const Calendar berlin = Calendar::iso8601(*TimeZone::named("Europe/Berlin"));
    EXPECT_EQ(berlin.startOfWeek(at("2026-03-31T12:00:00+02:00")), at("2026-03-30T00:00:00+02:00"));
    // Sunday noon lies after the change and Monday's midnight before it, so the offsets differ.
    // The step back is 6 days and 11 hours, although the clocks suggest 12.
    EXPECT_EQ(berlin.startOfWeek(at("2026-03-29T12:00:00+02:00")), at("2026-03-23T00:00:00+01:00"));
}

TEST(CalendarTest, DaysAndDatesGoBothWays) {
    const Calendar tokyo = Calendar::iso8601(*TimeZone::named("Asia/Tokyo"));
    // With no minute given, the time is the full hour.
    EXPECT_EQ(tokyo.date({2026, 11, 5}, 12), at("2026-11-05T12:00:00+09:00"));
    EXPECT_EQ(tokyo.date({2026, 11, 1}, 23, 59), at("2026-11-01T23:59:00+09:00"));
    // 16:00 UTC is already 01:00 of the next day in Tokyo, so the day read back is the 2nd.
    EXPECT_EQ(tokyo.day(at("2026-11-01T16:00:00Z")), (Calendar::Day{2026, 11, 2}));
    // Each entry breaks a different limit: 29 February outside a leap year, month 13, month 0, the
    // 31st of a 30-day month and day 0. The result must be nothing, not a date rolled over into a
    // neighbouring month.
    for (Calendar::Day missing : {Calendar::Day{2026, 2, 29}, Calendar::Day{2026, 13, 1}, Calendar::Day{2026, 0, 1},
                                  Calendar::Day{2026, 4, 31}, Calendar::Day{2026, 1, 0}})
        EXPECT_FALSE(tokyo.date(missing)) << missing.year << "-" << missing.month << "-" << missing.day;
    // The same 29 February is accepted in 2024, a leap year.
    EXPECT_TRUE(tokyo.date({2024, 2, 29}));
    // 03:00 UTC is noon in Tokyo; the midnight before it is 15:00 UTC on the 4th, so the day's
    // start falls on another UTC date.
    EXPECT_EQ(tokyo.startOfDay(at("2026-11-05T03:00:00Z")), at("2026-11-05T00:00:00+09:00"));
    // The first and last minute of October in Tokyo. In UTC the first is still 30 September, so a
    // comparison in UTC would fail here.
    EXPECT_TRUE(tokyo.isDateInSameMonth(at("2026-10-01T00:00:00+09:00"), at("2026-10-31T23:59:00+09:00")));
    // One minute apart across the month's end in Tokyo, though both fall on 31 October in UTC.
    EXPECT_FALSE(tokyo.isDateInSameMonth(at("2026-10-31T23:59:00+09:00"), at("2026-11-01T00:00:00+09:00")));
    // An equal month number is not enough; the year must match too.
    EXPECT_FALSE(tokyo.isDateInSameMonth(at("2025-10-15T12:00:00+09:00"), at("2026-10-15T12:00:00+09:00")));
}

TEST(DateFormatTest, FormatsInThePosixLocaleAndTheGivenZone) {
    struct Case { const char* date; const char* zone; const char* pattern; const char* want; };
    // 48 minutes past midnight reads as 12:48 on the 12-hour clock, not 0:48. The last two rows
    // shift the hour by the zone, 13:02 to 22:02 in Tokyo and 09:07 to 04:07 in New York.
    const std::vector<Case> cases{
        {"2026-11-08T13:02:00Z", "UTC", "d MMM yyyy, h:mm a", "8 Nov 2026, 1:02 pm"},
        {"2026-11-08T00:48:00Z", "UTC", "d MMM yyyy, h:mm a", "8 Nov 2026, 12:48 am"},
        {"2026-11-08T13:02:00Z", "Asia/Tokyo", "yyyy-MM-dd HH:mm", "2026-11-08 22:02"},
        {"2026-01-05T09:07:00Z", "America/New_York", "yyyy-MM-dd HH:mm", "2026-01-05 04:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(at(c.date), c.pattern, *TimeZone::named(c.zone), "am", "pm"), c.want) << c.date;
    // Without the two marker arguments the half of the day is written in capitals.
    EXPECT_EQ(formatDate(at("2026-11-08T13:02:00Z"), "h a", TimeZone::utc()), "1 PM");
}

}  // namespace
}  // namespace foundation

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Calendar/DateFormat.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

Date at(const char* iso) { return *parseISO8601(iso); }

TEST(CalendarTest, MovesDatesTheWayPeopleCount) {
    using C = Calendar::Component;
    struct Case { const char* zone; const char* from; C component; int value; const char* want; };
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
    EXPECT_EQ(Calendar(TimeZone::utc()).date(C::day, -1, fine), fine - std::chrono::hours(24));
}

TEST(CalendarTest, TellsTheSameDayInItsZone) {
    struct Case { const char* zone; const char* a; const char* b; bool same; };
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
    EXPECT_FALSE(TimeZone::named("Nowhere/Atlantis"));
    EXPECT_EQ(TimeZone::named("Asia/Tokyo")->identifier(), "Asia/Tokyo");
    EXPECT_FALSE(TimeZone::current().identifier().empty());
}

TEST(DateFormatTest, FormatsInThePosixLocaleAndTheGivenZone) {
    struct Case { const char* date; const char* zone; const char* pattern; const char* want; };
    const std::vector<Case> cases{
        {"2026-11-08T13:02:00Z", "UTC", "d MMM yyyy, h:mm a", "8 Nov 2026, 1:02 pm"},
        {"2026-11-08T00:48:00Z", "UTC", "d MMM yyyy, h:mm a", "8 Nov 2026, 12:48 am"},
        {"2026-11-08T13:02:00Z", "Asia/Tokyo", "yyyy-MM-dd HH:mm", "2026-11-08 22:02"},
        {"2026-01-05T09:07:00Z", "America/New_York", "yyyy-MM-dd HH:mm", "2026-01-05 04:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(at(c.date), c.pattern, *TimeZone::named(c.zone), "am", "pm"), c.want) << c.date;
    EXPECT_EQ(formatDate(at("2026-11-08T13:02:00Z"), "h a", TimeZone::utc()), "1 PM");
}

}  // namespace
}  // namespace foundation

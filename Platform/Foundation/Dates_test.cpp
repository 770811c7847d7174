/*
 * Checks the date conversions against fixed instants: formatting and parsing in UTC, texts that
 * must be refused, both ends of the stored range, and the local time of day. Expected dates are
 * built from calendar parts, so they do not depend on the code under test, except where the two
 * readers are compared with each other.
 */
#include "Platform/Foundation/Dates.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace foundation {
namespace {

using namespace std::chrono;

TEST(Dates, FormatsAndParsesISO8601InUTC) {
    Date date = sys_days{year{2026} / 12 / 16} + hours{14} + minutes{51} + seconds{26} +
                milliseconds{123};
    // Without fractional seconds the 123 ms are dropped, not rounded.
    EXPECT_EQ(iso8601UTC(date), "2026-12-16T14:51:26Z");
    EXPECT_EQ(iso8601UTC(date, true), "2026-12-16T14:51:26.123Z");
    EXPECT_EQ(parseISO8601("2026-12-16T14:51:26.123Z"), date);
    // The same instant written in three zones, with and without the colon in the offset, must give
    // equal dates.
    EXPECT_EQ(parseISO8601("2026-12-16T16:51:26.123+02:00"), date);
    EXPECT_EQ(parseISO8601("2026-12-16T09:51:26.123-0500"), date);
}

TEST(Dates, RejectsMalformedTexts) {
    // These fail at different checks: length, month, days in the month, missing zone, trailing
    // text, a point without digits, and finally the stored range. The form without separators has
    // 16 characters, so the length test refuses it.
    for (const char* text : {"", "2026-12-16", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
                             "2026-12-16T14:51:26", "2026-12-16T14:51:26Zjunk",
                             "2026-12-16T14:51:26.Z", "20261216T145126Z",
                             // past what a Date holds, or outside the stored range
                             "9999-12-31T23:59:59Z", "2263-01-01T00:00:00Z", "2200-01-01T00:00:01Z",
                             "1677-01-01T00:00:00Z", "1899-12-31T23:59:59Z"})
        EXPECT_FALSE(parseISO8601(text).has_value()) << text;
    // Both ends belong to the range, and the parser and the number reader must agree on them to
    // the nanosecond.
    EXPECT_EQ(parseISO8601("2200-01-01T00:00:00Z"), dateFromTimeIntervalSinceReferenceDate(kLatestStoredDate));
    EXPECT_EQ(parseISO8601("1900-01-01T00:00:00Z"), dateFromTimeIntervalSinceReferenceDate(kEarliestStoredDate));
}

TEST(Dates, ReferenceSecondsOutsideTheStoredRangeAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Date earliest = sys_days{year{1900} / 1 / 1}, latest = sys_days{year{2200} / 1 / 1};
    // The values of 9.3e9 matter because that many seconds no longer fit in 64 bits of
    // nanoseconds, so clamping has to happen before the conversion.
    struct Row { double seconds; Date want; } rows[] = {
        {1e300, latest}, {9.3e9, latest}, {inf, latest}, {kLatestStoredDate + 0.5, latest},
        {-1e300, earliest}, {-9.3e9, earliest}, {-inf, earliest},
        {nan, sys_days{year{2001} / 1 / 1}},
        {-978307200.0, Date{}},  // 1970 is inside
    };
    for (const auto& row : rows) EXPECT_EQ(dateFromTimeIntervalSinceReferenceDate(row.seconds), row.want) << row.seconds;
    // The earliest Date there is converts without overflow (1677-09-21T00:12:43.145224192Z).
    EXPECT_DOUBLE_EQ(timeIntervalSinceReferenceDate(Date::min()), -10201679236.854775808);
}

TEST(Dates, LocalTimeOfDayHasMilliseconds) {
    // Fixes the zone so that the result does not depend on the machine; tzset makes the C library
    // take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // Small values in each field show that hours, minutes and seconds are padded to two digits and
    // milliseconds to three.
    Date date = sys_days{year{2026} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + milliseconds{6};
    EXPECT_EQ(localTimeOfDay(date), "03:04:05.006");
}

}  // namespace
}  // namespace foundation

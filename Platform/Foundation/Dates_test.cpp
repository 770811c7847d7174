#include "Platform/Foundation/Dates.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

using namespace std::chrono;

TEST(Dates, FormatsAndParsesISO8601InUTC) {
    Date date = sys_days{year{2026} / 12 / 16} + hours{14} + minutes{51} + seconds{26} +
                milliseconds{123};
    EXPECT_EQ(iso8601UTC(date), "2026-12-16T14:51:26Z");
    EXPECT_EQ(iso8601UTC(date, true), "2026-12-16T14:51:26.123Z");
    EXPECT_EQ(parseISO8601("2026-12-16T14:51:26.123Z"), date);
    EXPECT_EQ(parseISO8601("2026-12-16T16:51:26.123+02:00"), date);
    EXPECT_EQ(parseISO8601("2026-12-16T09:51:26.123-0500"), date);
}

TEST(Dates, RejectsMalformedTexts) {
    for (const char* text : {"", "2026-12-16", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
                             "2026-12-16T14:51:26", "2026-12-16T14:51:26Zjunk",
                             "2026-12-16T14:51:26.Z", "20261216T145126Z"})
        EXPECT_FALSE(parseISO8601(text).has_value()) << text;
}

TEST(Dates, LocalTimeOfDayHasMilliseconds) {
    setenv("TZ", "UTC", 1);
    tzset();
    Date date = sys_days{year{2026} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + milliseconds{6};
    EXPECT_EQ(localTimeOfDay(date), "03:04:05.006");
}

}  // namespace
}  // namespace foundation

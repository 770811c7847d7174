/*
 * Checks the locale formatters against exact texts from ICU's locale data for American, British,
 * German and French locales. Dates are fixed UTC instants except where ICU compares with the real
 * clock, so the expected texts do not depend on when or where the tests run. Where the data's
 * punctuation may vary, only a part of the text is searched for.
 */
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(LocaleFormat, GroupsWholeNumbersTheLocalesWay) {
    EXPECT_EQ(formatDecimal(1497, "en_US"), "1,497");
    EXPECT_EQ(formatDecimal(-1234567, "en_US"), "-1,234,567");
    EXPECT_EQ(formatDecimal(7, "en_US"), "7");
    EXPECT_EQ(formatDecimal(1234, "de_DE"), "1.234");
}

TEST(LocaleFormat, LanguagesAreNamedInTheLocalesOwnWords) {
    EXPECT_EQ(languageDisplayName("de", "en_US"), "German");
    EXPECT_EQ(languageDisplayName("de", "fr_FR"), "allemand");
    // ICU has no name for "qx" and returns the code, which counts as no name; the empty code below
    // is refused before ICU is asked.
    EXPECT_EQ(languageDisplayName("qx", "en_US"), std::nullopt);
    EXPECT_EQ(languageDisplayName("", "en_US"), std::nullopt);
}

TEST(LocaleFormat, DatesFollowTheLocalesPatternForASkeleton) {
    Date date = *parseISO8601("2026-11-05T15:04:00Z");
    EXPECT_EQ(formatDateSkeleton(date, "dMMMyyyy", "en_US", TimeZone::utc()), "Nov 5, 2026");
    // The "j" in the skeleton stands for the locale's preferred hour cycle: 24 hours here, 12
    // hours in the American case below.
    EXPECT_EQ(formatDateSkeleton(date, "dMMMjjmm", "en_GB", TimeZone::utc()), "5 Nov, 15:04");
    // New York is five hours behind UTC on 5 November, after daylight-saving time has ended, so
    // 15:04 becomes 10:04.
    auto american = formatDateSkeleton(date, "dMMMjjmm", "en_US", *TimeZone::named("America/New_York"));
    ASSERT_TRUE(american);
    EXPECT_NE(american->find("10:04"), std::string::npos) << *american;  // the zone's clock, 12-hour cycle
}

TEST(LocaleFormat, RecentDatesReadRelatively) {
    // "Today" is judged by ICU against the system clock, so this date has to be the real present.
    const Date now = std::chrono::system_clock::now();
    const auto today = formatRelativeDateShortTime(now, "en_US", TimeZone::utc());
    ASSERT_TRUE(today);
    EXPECT_TRUE(today->starts_with("Today")) << "[" << *today << "]";
    const auto older = formatRelativeDateShortTime(*parseISO8601("2025-03-04T15:04:00Z"), "en_GB", TimeZone::utc());
    ASSERT_TRUE(older);
    EXPECT_NE(older->find("4 Mar 2025"), std::string::npos) << *older;
    EXPECT_NE(older->find("15:04"), std::string::npos) << *older;
}

TEST(LocaleFormat, HowLongAgoReadsInNamedPhrasesAndWholeUnits) {
    const Date now = *parseISO8601("2026-11-05T15:04:00Z");
    // secondsAgo is subtracted from now, so -7200 lies two hours ahead. Several rows sit just past
    // a whole unit to show the truncation: 8 days is 1.14 weeks, "last week", and 400 days is 1.1
    // years, "last year".
    const struct {
        double secondsAgo;
        const char* locale;
        const char* text;
    } rows[] = {{0, "en_US", "now"},          {40, "en_US", "now"},           {300, "en_US", "5 minutes ago"},
                {3 * 3600 + 5, "en_US", "3 hours ago"}, {86400 + 60, "en_US", "yesterday"},
                {3 * 86400, "en_US", "3 days ago"},     {8 * 86400, "en_US", "last week"},
                {400 * 86400, "en_US", "last year"},    {-7200, "en_US", "in 2 hours"},
                {3 * 86400, "de_DE", "vor 3 Tagen"}};
    for (const auto& row : rows) {
        // The double seconds must be cast to the clock's own integer ticks before they can be
        // subtracted into a Date.
        const Date date = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                    std::chrono::duration<double>(row.secondsAgo));
        EXPECT_EQ(formatRelativeToNow(date, now, row.locale), row.text) << row.secondsAgo << " " << row.locale;
    }
}

// 03:00 UTC on 26 September is noon in Tokyo but 20:00 on the 25th in Los Angeles, so the zone
// decides the day. The last two rows show month and weekday names following the locale.
TEST(LocaleFormat, AFixedPatternKeepsItsLocale) {
    const Date date = *parseISO8601("2026-09-26T03:00:00Z");
    EXPECT_EQ(formatDatePattern(date, "d MMM", "en", *TimeZone::named("Asia/Tokyo")), "26 Sep");
    EXPECT_EQ(formatDatePattern(date, "d MMM", "en", *TimeZone::named("America/Los_Angeles")), "25 Sep");
    EXPECT_EQ(formatDatePattern(date, "MMMM", "de_DE", TimeZone::utc()), "September");
    EXPECT_EQ(formatDatePattern(date, "EEEE", "fr_FR", TimeZone::utc()), "samedi");
}

}  // namespace
}  // namespace foundation

/*
 * Checks the spoken forms through the public functions: `clockText` and the zone names directly,
 * the three passes through `rewrite`. The rows are tables of input and expected text, with time
 * and zone passed in, so the results do not depend on the machine's clock or its zone. Texts that
 * must stay unchanged matter as much as the rewritten ones, since a pattern made looser shows up
 * there first.
 */
#include "Sources/Quendra/ReadAloud/NaturalTimes.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar/TimeZone.hpp"

namespace quendra::NaturalTimes {
namespace {

// Both helpers dereference without a check, so a test must use a known zone name and a well-formed
// stamp.
foundation::TimeZone zone(const char* name) { return *foundation::TimeZone::named(name); }
foundation::Date at(const char* iso) { return *foundation::parseISO8601(iso); }

TEST(NaturalTimes, ClockTextsSayTheHourOfTheDay) {
    // Midnight and noon are the two hours where the remainder of 12 is zero; the last two lines
    // are the first values out of range.
    EXPECT_EQ(clockText(0, 15), "12:15 a.m.");
    EXPECT_EQ(clockText(12, 0), "12 p.m.");
    EXPECT_EQ(clockText(16, 0), "4 p.m.");
    EXPECT_EQ(clockText(23, 59), "11:59 p.m.");
    EXPECT_EQ(clockText(24, 0), std::nullopt);
    EXPECT_EQ(clockText(12, 60), std::nullopt);
}

TEST(NaturalTimes, StampsDropTodaysDateAndTheUsersOwnZone) {
    struct Row { const char* text; const char* now; const char* zone; const char* spoken; };
    // 03:00 UTC on 31 October is noon that day in Tokyo, but still 23:00 on the 30th in New York.
    // Several rows come in pairs that differ only in the day, to show the date being spoken and
    // dropped.
    const Row rows[] = {
        {"2026-10-30T18:25:14Z", "2026-10-31T03:00:00Z", "Asia/Tokyo", "30 October, 6:25 p.m. UTC"},
        {"2026-10-30T18:25:14Z", "2026-10-30T20:00:00Z", "Asia/Tokyo", "6:25 p.m. UTC"},
        {"20261030T101027Z", "2026-10-31T03:00:00Z", "Asia/Tokyo", "30 October, 10:10 a.m. UTC"},
        {"20261030T101027Z", "2026-10-30T20:00:00Z", "Asia/Tokyo", "10:10 a.m. UTC"},
        {"2026-10-30T18:25:14+09:00", "2026-10-31T03:00:00Z", "Asia/Tokyo", "30 October, 6:25 p.m."},
        {"2026-10-30T18:25:14.5+05:30", "2026-10-31T03:00:00Z", "Asia/Tokyo", "30 October, 6:25 p.m. UTC+5:30"},
        // Today is judged in the stamp's own zone, where it is still 30 October.
        {"2026-10-30T08:00-04:00", "2026-10-31T03:00:00Z", "Asia/Tokyo", "8 a.m. UTC-4"},
        {"2026-10-29T08:00-04:00", "2026-10-31T03:00:00Z", "Asia/Tokyo", "29 October, 8 a.m. UTC-4"},
        {"Built 2026-10-31 07:05 JST.", "2026-10-31T03:00:00Z", "Asia/Tokyo", "Built 7:05 a.m."},
        {"2025-12-31T23:59:59Z", "2026-10-31T03:00:00Z", "Asia/Tokyo", "31 December 2025, 11:59 p.m. UTC"},
        {"2026-02-30T10:00:00Z", "2026-10-31T03:00:00Z", "Asia/Tokyo", "2026-02-30T10:00:00Z"},
        {"2026-10-30T18:25:14+15:00", "2026-10-31T03:00:00Z", "Asia/Tokyo", "2026-10-30T18:25:14+15:00"},
        {"Seen at 04:29 JST.", "2026-10-31T03:00:00Z", "America/New_York", "Seen at 4:29 a.m. JST."},
        {"Seen at 04:29 EST.", "2026-10-31T03:00:00Z", "America/New_York", "Seen at 4:29 a.m."},
        {"Deployed 18:25:14Z.", "2026-10-31T03:00:00Z", "UTC", "Deployed 6:25 p.m."},
    };
    // `EXPECT_EQ` lets the remaining rows run after a failure, and the text printed with it tells
    // which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(rewrite(row.text, zone(row.zone), at(row.now)), row.spoken) << row.text << " in " << row.zone;
}

TEST(NaturalTimes, ClockTimesAndRangesInTokyo) {
    const auto tokyo = zone("Asia/Tokyo");
    const auto now = at("2026-10-31T03:00:00Z");
    struct Row { const char* text; const char* spoken; };
    // With Tokyo as the user's zone, "JST" drops out while "GMT", "EST" and "UTC" are kept. The
    // last row has a time next to decimal ranges that must not be taken for clock times.
    const Row rows[] = {
        {"Seen at 042911 JST.", "Seen at 4:29 a.m."},
        {"Seen at 04:29:11 JST.", "Seen at 4:29 a.m."},
        {"Seen at 04:29.", "Seen at 4:29 a.m."},
        {"Deployed 18:25:14Z, then checked.", "Deployed 6:25 p.m. UTC, then checked."},
        {"Deployed 182514Z, then checked.", "Deployed 6:25 p.m. UTC, then checked."},
        {"Logged 0429 GMT and 1430 EST.", "Logged 4:29 a.m. GMT and 2:30 p.m. EST."},
        {"Ends at 00:00 sharp.", "Ends at 12 a.m. sharp."},
        {"The call is 10:30-11:00 tomorrow.", "The call is 10:30 to 11 a.m. tomorrow."},
        {"The call is 11:30-12:15 tomorrow.", "The call is 11:30 a.m. to 12:15 p.m. tomorrow."},
        {"Window 09:00–09:30 UTC.", "Window 9 to 9:30 a.m. UTC."},
        {"Follow-up call 09:30:00 JST, then lunch.", "Follow-up call 9:30 a.m., then lunch."},
        {"status: narrative saved 20:49:38 JST", "status: narrative saved 8:49 p.m."},
        {"From 04:43:35 on: 0.33-0.61 s, then 0.08 s.", "From 4:43 a.m. on: 0.33-0.61 s, then 0.08 s."},
    };
    for (const auto& row : rows) EXPECT_EQ(rewrite(row.text, tokyo, now), row.spoken) << row.text;
    // Each text stays for its own reason: digits without a zone, a time that already has AM or pm,
    // a one-digit hour with seconds, a duration word in front, values out of range such as 25:00
    // or second 60, and neighbours such as ":05" or ",456" that make the digits part of something
    // longer.
    for (const char* same :
         {"Code 042911 alone.", "order 123456 shipped", "Order 20261028 arrived at 10:42 AM.", "Meet at 4:29 pm.",
          "A 1:2 ratio and 16:9 screens.", "It took 1:23:45 in all.", "It lasted 3:45.", "Skip to 1:23:45 in the video.",
          "Duration: 12:30 exactly.", "At 25:00 or 12:61 it fails.", "Version 1.10:30 and localhost:8083 and +09:00.",
          "Frames 4:29:11:05 dropped.", "Room 1200 is free.", "Subtitles 00:01:23,456 here.", "At 042960 JST it fails."})
        EXPECT_EQ(rewrite(same, tokyo, now), same);
}

TEST(NaturalTimes, OwnZoneNames) {
    const auto now = at("2026-10-31T03:00:00Z");
    EXPECT_TRUE(ownZoneNames(zone("Asia/Tokyo"), now).count("JST"));
    // "Z" means UTC, so it counts as an own name only for a zone that is UTC itself.
    EXPECT_FALSE(ownZoneNames(zone("Asia/Tokyo"), now).count("Z"));
    // New York is still on summer time at this instant, as that ends on the first Sunday in
    // November.
    EXPECT_TRUE(ownZoneNames(zone("America/New_York"), now).count("EDT"));
    for (const char* name : {"UTC", "GMT", "Z"}) EXPECT_TRUE(ownZoneNames(zone("Etc/UTC"), now).count(name)) << name;
    // A "Z" foreign to the user is said as "UTC"; no zone word adds nothing, not even a space.
    EXPECT_EQ(zoneSuffix("Z", zone("Asia/Tokyo"), now), " UTC");
    EXPECT_EQ(zoneSuffix(std::nullopt, zone("Asia/Tokyo"), now), "");
}

}  // namespace
}  // namespace quendra::NaturalTimes

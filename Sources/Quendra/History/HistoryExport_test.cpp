/*
 * Compares exported files byte for byte in both formats, then checks the formula guard and the
 * choice of items by range. The dictations are built from offsets to kBaseDate and formatted in a
 * fixed time zone, so the expected dates do not depend on the machine.
 */
#include "Sources/Quendra/History/HistoryExport.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using testing::kBaseDate;
using testing::texts;
using Texts = std::vector<std::string>;

HistoryItem dictation(const char* app, const char* text, double seconds) {
    HistoryItem item = testing::historyItem(0, seconds);
    item.app = app;
    item.text = text;
    // The raw text, scores and timing are filled in so that the exact comparisons below would fail
    // if an export let them through.
    item.raw = "never exported";
    item.scores = HeardScores{0.5, {{"never", 0.1}}, -20, false};
    item.timing = HistoryItem::Timing{1.5, 777, 888, "rules"};
    return item;
}

// 13:02 and 12:48 on 8 Nov 2026, and a text with a comma, quotes and a line break at 9:05.
HistoryItems threeItems() {
    // Offsets are in seconds: 14 minutes before 13:02 is 12:48, and 237 minutes, or 3 hours 57,
    // before it is 9:05.
    return {dictation("Slack", "See you at three.", kBaseDate),
            dictation("Mail", "And that's the plan.", kBaseDate - 14 * 60),
            dictation("Notes", "Line one, with \"quoted\"\nline two", kBaseDate - 237 * 60)};
}

TEST(HistoryExportTest, PlainTextLayout) {
    auto utc = foundation::TimeZone::utc();
    auto bytes = HistoryExport::data(threeItems(), HistoryExport::Format::text, utc);
    EXPECT_EQ(bytes,
              "Quendra dictations (3)\n"
              "\n"
              "8 Nov 2026, 1:02 pm \u00B7 Slack\n"
              "See you at three.\n"
              "\n"
              "8 Nov 2026, 12:48 pm \u00B7 Mail\n"
              "And that's the plan.\n"
              "\n"
              "8 Nov 2026, 9:05 am \u00B7 Notes\n"
              "Line one, with \"quoted\"\n"
              "line two\n");
    // An empty list still gives the title line, with a count of 0 and no empty line after it.
    EXPECT_EQ(HistoryExport::data({}, HistoryExport::Format::text, utc), "Quendra dictations (0)\n");
}

TEST(HistoryExportTest, CsvLayoutWithByteOrderMarkCrLfAndQuoting) {
    auto utc = foundation::TimeZone::utc();
    EXPECT_EQ(HistoryExport::data(threeItems(), HistoryExport::Format::csv, utc),
              "\xEF\xBB\xBF"
              "date,app,text\r\n"
              "2026-11-08 13:02,Slack,See you at three.\r\n"
              "2026-11-08 12:48,Mail,And that's the plan.\r\n"
              "2026-11-08 09:05,Notes,\"Line one, with \"\"quoted\"\"\nline two\"\r\n");
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the "da" of "date" would count as such.
    EXPECT_EQ(HistoryExport::data({}, HistoryExport::Format::csv, utc), "\xEF\xBB\xBF" "date,app,text\r\n");
    // Tokyo is nine hours ahead of UTC, so 13:02 becomes 22:02 on the same day; this shows that
    // the zone passed in is used.
    EXPECT_EQ(HistoryExport::csvDate(threeItems()[0].date, *foundation::TimeZone::named("Asia/Tokyo")),
              "2026-11-08 22:02");
}

TEST(HistoryExportTest, CsvCellsNeverRunAsFormulas) {
    struct Case { const char* text; const char* cell; };
    // The case with a comma needs both the apostrophe and the quotes, in that order; a=b shows
    // that only a leading sign counts.
    const std::vector<Case> cases{{"=SUM(A1:A9)", "'=SUM(A1:A9)"}, {"+1 555 0100", "'+1 555 0100"},
                                  {"-5 degrees", "'-5 degrees"},   {"@channel hi", "'@channel hi"},
                                  {"=1,2", "\"'=1,2\""},           {"a=b", "a=b"}};
    for (const auto& c : cases) {
        // The application name is a formula too, so the guard is checked in that column as well as
        // in the text.
        auto csv = HistoryExport::csv({dictation("=cmd|' /C calc'!A0", c.text, kBaseDate)}, foundation::TimeZone::utc());
        EXPECT_EQ(csv, "date,app,text\r\n2026-11-08 13:02,'=cmd|' /C calc'!A0," + std::string(c.cell) + "\r\n");
    }
}

TEST(HistoryExportTest, PicksTheRangeAndLeavesOutVoiceCommands) {
    // Six days falls within both day ranges, ten only within 30 and forty within neither, so a
    // mixed-up range would show in the list.
    HistoryItems all{dictation("A", "today", kBaseDate), dictation("A", "command", kBaseDate - 60),
                     dictation("A", "six days", kBaseDate - 6 * 86400.0),
                     dictation("A", "ten days", kBaseDate - 10 * 86400.0),
                     dictation("A", "forty days", kBaseDate - 40 * 86400.0)};
    all[1].command = true;
    all[2].cancelled = true;  // a kept cancelled recording still goes out
    // One of the two matches is the voice command, so the search case shows that commands are left
    // out there too. Its other match is ten days old, which shows that a search has no cutoff.
    HistoryItems matches{all[1], all[3]};
    auto now = foundation::dateFromTimeIntervalSinceReferenceDate(kBaseDate);
    foundation::Calendar utc(foundation::TimeZone::utc());
    using Range = HistoryExport::Range;
    struct Case { Range range; Texts want; };
    const std::vector<Case> cases{{Range::all, {"today", "six days", "ten days", "forty days"}},
                                  {Range::last7Days, {"today", "six days"}},
                                  {Range::last30Days, {"today", "six days", "ten days"}},
                                  {Range::search, {"ten days"}}};
    for (const auto& c : cases)
        EXPECT_EQ(texts(HistoryExport::items(all, c.range, matches, now, utc)), c.want) << static_cast<int>(c.range);
}

}  // namespace
}  // namespace quendra

/*
 * Pins the exact wording and rounding of the history texts, the labels and questions around
 * keeping and deleting, and the calendar arithmetic of the age cutoffs. The tables pair an input
 * with its expected text and favour values on either side of a change of form. No store is opened.
 */
#include "Sources/Quendra/History/History.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Sources/Quendra/History/HistoryAge.hpp"
#include "Sources/Quendra/Settings/HistoryKeep.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(HistoryTextsTest, GroupsNumbersAndSizes) {
    struct Grouped { int64_t number; const char* want; };
    // INT64_MIN is included because its magnitude has no int64_t form.
    for (const auto& c : std::vector<Grouped>{{0, "0"}, {999, "999"}, {1000, "1,000"}, {1000000, "1,000,000"},
                                              {-12345, "-12,345"}, {INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(History::groupedCount(c.number), c.want);
    struct Size { int64_t bytes; const char* want; };
    // 1,500 is a half and rounds up to 2 KB. The pairs 999,499 and 999,500, 9,949,999 and
    // 9,950,000, and 999,499,999 and 999,500,000 hold the points where the unit or the number of
    // decimals changes.
    for (const auto& c : std::vector<Size>{{-5, "1 KB"}, {0, "1 KB"}, {400, "1 KB"}, {1500, "2 KB"}, {999499, "999 KB"},
                                           {999500, "1.0 MB"}, {3800000, "3.8 MB"}, {9949999, "9.9 MB"},
                                           {9950000, "10 MB"}, {19000000, "19 MB"}, {999499999, "999 MB"},
                                           {999500000, "1.0 GB"}, {12345678901, "12 GB"}, {INT64_MAX, "9223372037 GB"}})
        EXPECT_EQ(History::sizeText(c.bytes), c.want) << c.bytes;
}

TEST(HistoryTextsTest, CaptionsAndQuestions) {
    EXPECT_EQ(History::storageCaption(1000, 3800000), "1,000 dictations, stored only on this computer (3.8 MB)");
    EXPECT_EQ(History::storageCaption(1, 400), "1 dictation, stored only on this computer (1 KB)");
    EXPECT_EQ(History::storageCaption(0, 0), "0 dictations, stored only on this computer");
    // Zero bytes leave out the bracket, although sizeText(0) alone would give 1 KB.
    EXPECT_EQ(History::storageCaption(3, 0), "3 dictations, stored only on this computer");
    EXPECT_EQ(History::sizeEstimate(5000, 3800), "5,000 dictations is about 19 MB.");
    EXPECT_EQ(History::deletePrompt(1), "Delete the oldest dictation?");
    EXPECT_EQ(History::deletePrompt(2000), "Delete the 2,000 oldest dictations?");
    // The question by age keeps the numeral even for one dictation, unlike the one for the oldest
    // dictations.
    EXPECT_EQ(deletePrompt(HistoryAge::week, 1), "Delete the 1 dictation older than 1 week?");
    EXPECT_EQ(deletePrompt(HistoryAge::threeMonths, 1234), "Delete the 1,234 dictations older than 3 months?");
    std::vector<std::string> labels;
    // Collected in the order of allCases(), so the comparison pins the order of the choices as
    // well as their wording.
    for (auto keep : foundation::allCases<HistoryKeep>()) labels.emplace_back(label(keep));
    EXPECT_EQ(labels, (std::vector<std::string>{"1,000 dictations", "10,000 dictations", "Everything", "Custom\u2026"}));
    // A tenth of 999 would be 99, yet the slack is 100; at 5,000 it is the tenth, 500.
    EXPECT_EQ(History::compactionSlack(999), 100);
    EXPECT_EQ(History::compactionSlack(5000), 500);
}

TEST(HistoryTextsTest, AgeCutoffsCountBackInTheCalendar) {
    foundation::Calendar utc(foundation::TimeZone::utc());
    auto base = *foundation::parseISO8601("2026-11-08T13:02:00Z");
    struct Case { HistoryAge age; const char* want; };
    // Months and years keep the day and the time: three months before 8 November is 8 August,
    // however long the months between are.
    for (const auto& c : std::vector<Case>{{HistoryAge::week, "2026-11-01T13:02:00Z"},
                                           {HistoryAge::month, "2026-10-08T13:02:00Z"},
                                           {HistoryAge::threeMonths, "2026-08-08T13:02:00Z"},
                                           {HistoryAge::year, "2025-11-08T13:02:00Z"}})
        EXPECT_EQ(foundation::iso8601UTC(cutoff(c.age, base, utc)), c.want) << phrase(c.age);
    // Seven days of 86,400 seconds make 604,800; this holds exactly in UTC, which has no clock
    // changes.
    EXPECT_EQ(cutoff(HistoryAge::week, base, utc), base - std::chrono::seconds(604800));
}

}  // namespace
}  // namespace quendra

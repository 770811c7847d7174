/*
 * Tests the limit and the deletion by age on stores over a folder on disk. Making another store
 * over the same folder acts as a restart, which shows whether a change reached the file or only
 * the memory. After a call that sets a limit or deletes, settle comes before the file is read.
 */
#include "Sources/Quendra/History/History.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/History/HistoryAge.hpp"
#include "Sources/Quendra/History/HistoryStoreFixture.hpp"

namespace quendra {
namespace {

using testing::historyItem;
using testing::kBaseDate;
using testing::texts;
using Texts = std::vector<std::string>;
using Change = History::LimitChange;

class HistoryLimitsTest : public testing::HistoryStoreFixture {};

TEST_F(HistoryLimitsTest, AsksBeforeALimitThatDeletes) {
    auto history = make(std::nullopt);
    appendRange(*history, 1, 300);
    struct Case { std::optional<int64_t> to; Change want; };
    // The values sit around the 300 held: 299 is the largest limit that still deletes, and 300 the
    // smallest that does not.
    const std::vector<Case> cases{
        {100, Change::confirm(200)}, {299, Change::confirm(1)}, {300, Change::apply()},
        {1000, Change::apply()}, {std::nullopt, Change::apply()}};
    for (const auto& c : cases) EXPECT_EQ(history->limitChange(c.to), c.want) << c.to.value_or(-1);

    // Asking changes nothing; agreeing at 100 keeps the newest 100 and drops the backup.
    EXPECT_EQ(lines(), 300u);
    foundation::writeFileAtomically(path("history.json"), std::string_view("[]"));
    history->setLimit(100);
    settle(*history);
    EXPECT_EQ(texts(history->items()).front(), "d300");
    // A new store under the same limit must show the same items, so the deletion has reached the
    // disk.
    EXPECT_EQ(texts(make(100)->items()), texts(history->items()));
    EXPECT_EQ(history->items().size(), 100u);
    EXPECT_EQ(lines(), 100u);
    EXPECT_FALSE(std::filesystem::exists(path("history.json")));
}

TEST_F(HistoryLimitsTest, RaisingTheLimitCompactsWithoutBringingBackWhatWasDropped) {
    appendRange(*make(100), 0, 248);  // leaves 148 lines for 100 items
    auto history = make(100);
    ASSERT_EQ(history->linesInFile(), 148);
    // The new limit has room for all 148 lines, yet the 48 that were dropped must not return.
    // Compacting to the 100 items in memory removes them for good.
    history->setLimit(1000);
    settle(*history);
    EXPECT_EQ(history->items().size(), 100u);
    EXPECT_EQ(lines(), 100u);
    EXPECT_EQ(texts(make(1000)->items()), texts(history->items()));

    std::string before = foundation::readFileText(path("history.jsonl"));
    history->setLimit(std::nullopt);  // in step: nothing to write
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), before);
}

TEST_F(HistoryLimitsTest, DeletesExactlyWhatIsOlderThanTheCutoff) {
    auto history = make(std::nullopt);
    // 31 days back from 8 November is 8 October: exactly at the month's cutoff, so it stays.
    for (int days : {400, 100, 40, 31, 10, 3, 0})
        history->append(historyItem(days, kBaseDate - days * 86400.0));
    settle(*history);
    foundation::Calendar utc(foundation::TimeZone::utc());
    auto base = foundation::dateFromTimeIntervalSinceReferenceDate(kBaseDate);
    auto monthBack = cutoff(HistoryAge::month, base, utc);

    EXPECT_EQ(deletePrompt(HistoryAge::month, history->countOlderThan(monthBack)),
              "Delete the 3 dictations older than 1 month?");
    // The dictations of 400, 100 and 40 days go. The comparison is a strict less-than, so d31,
    // dated exactly at the cutoff, is left.
    EXPECT_EQ(history->deleteOlderThan(monthBack), 3);
    settle(*history);
    Texts kept{"d0", "d3", "d10", "d31"};
    EXPECT_EQ(texts(history->items()), kept);
    EXPECT_EQ(texts(make(std::nullopt)->items()), kept);

    // Nothing older: nothing goes and the file is not rewritten (its damaged line stays).
    foundation::appendLine(path("history.jsonl"), "damaged\n");
    // Loaded after the damaged line was added, so a rewrite by this store would have had that line
    // in view.
    auto reloaded = make(std::nullopt);
    auto yearBack = cutoff(HistoryAge::year, base, utc);
    EXPECT_EQ(deletePrompt(HistoryAge::year, reloaded->countOlderThan(yearBack)), "No dictations are older than 1 year.");
    EXPECT_EQ(reloaded->deleteOlderThan(yearBack), 0);
    settle(*reloaded);
    // The four dictations that stayed and the damaged line.
    EXPECT_EQ(lines(), 5u);
}

TEST_F(HistoryLimitsTest, EstimatesBytesPerDictation) {
    auto history = make(std::nullopt);
    EXPECT_EQ(history->bytesEach(), 3800);  // an empty file
    appendRange(*history, 1, 10);
    // Ten dictations make ten lines with no kept ones, so this is the same rounded-down division
    // as in bytesEach.
    EXPECT_EQ(history->bytesEach(), history->bytesOnDisk() / 10);
    // A lower bound, so that the check above cannot pass on two values that are both near zero.
    EXPECT_GT(history->bytesEach(), 50);
}

}  // namespace
}  // namespace quendra

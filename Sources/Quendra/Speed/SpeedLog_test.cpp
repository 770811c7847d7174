/*
 * Checks the week log, the counting rules and the store that saves the log, with Tokyo time
 * wherever a date is checked so that results do not shift with the machine's zone. The log and
 * counting tests call plain functions on values built in place. The store tests share a fixture
 * with a temporary folder and a queue that runs work at once, so a test can record and then read
 * the file on the next line.
 */
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Speed/SpeedCounting.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

using foundation::Calendar;
const Calendar tokyo = Calendar::iso8601(*foundation::TimeZone::named("Asia/Tokyo"));

// Noon is the default hour, well away from both day boundaries. The optional is read unchecked, so
// the date must exist.
foundation::Date at(int year, int month, int day, int hour = 12, int minute = 0) {
    return *tokyo.date({year, month, day}, hour, minute);
}

TEST(SpeedLog, FilesUnderTheMondayOfTheWeek) {
    // 1 November 2026 is a Sunday, so one minute before midnight still belongs to Monday 26
    // October.
    EXPECT_EQ(SpeedLog::weekKey(at(2026, 11, 1, 23, 59), tokyo), "2026-10-26");
    EXPECT_EQ(SpeedLog::weekKey(at(2026, 11, 2, 0, 0), tokyo), "2026-11-02");
    EXPECT_EQ(SpeedLog::weekDate("2026-10-26", tokyo), at(2026, 10, 26, 0));
    // These fail for different reasons: too few numbers, too many, or three that make no real day,
    // as 30 February does.
    for (const char* bad : {"x", "2026-10", "2026-10-26-1", "2026-02-30", ""})
        EXPECT_FALSE(SpeedLog::weekDate(bad, tokyo)) << bad;
    EXPECT_EQ(SpeedLog::weekDate("2026--10-x-26", tokyo), at(2026, 10, 26, 0));  // empty and unreadable pieces drop
}

TEST(SpeedLog, AddsWithinAWeekAndKeepsTheOrder) {
    SpeedLog log;
    log.add(SpeedUnit::words, 200, 1, at(2026, 11, 3), tokyo, 150, 0.5);
    log.add(SpeedUnit::words, 200, 1, at(2026, 11, 4), tokyo, 150, 0.25);
    log.add(SpeedUnit::japanese, 30, 1, at(2026, 11, 5), tokyo, 10, 0);
    log.add(SpeedUnit::words, 5, 1, at(2026, 10, 1), tokyo, 2, 0);  // an earlier week goes first
    ASSERT_EQ(log.weeks.size(), 3u);
    EXPECT_EQ(log.weeks[0].week, "2026-09-28");
    EXPECT_EQ(log.weeks[1].unit, SpeedUnit::japanese);  // "japanese" sorts before "words"
    // Two dictations of 200 words and 150 s each, with waits of 0.5 and 0.25, make 400, 300, 0.75
    // and 2.
    EXPECT_EQ(log.weeks[2].totals, (SpeedTotals{400, 300, 0.75, 2}));
    EXPECT_EQ(log.since, at(2026, 11, 3));  // the first dictation, never moved by an earlier one
    EXPECT_EQ(log.dictationCount(), 4);
}

TEST(SpeedLog, PeriodsChooseTheirWeeks) {
    SpeedLog log;
    for (const char* key : {"2026-09-21", "2026-09-28", "2026-10-05", "2026-10-12", "2026-10-19", "2026-10-26",
                            "2026-11-02", "x"})
        log.weeks.push_back({key, SpeedUnit::words, {1, 1, 0, 1}});
    const auto now = at(2026, 10, 15);
    // Each entry holds one word, so the word total is the number of weeks chosen.
    EXPECT_EQ(log.totals(SpeedLog::Period::week, now, tokyo)[SpeedUnit::words].words, 1);
    // The weeks of 28 Sep to 26 Oct have their Thursday in October; "x" names no week.
    EXPECT_EQ(log.totals(SpeedLog::Period::month, now, tokyo)[SpeedUnit::words].words, 5);
    // The whole-log period does not parse keys, so the unreadable x counts too: 7 dated weeks and
    // 1 more.
    EXPECT_EQ(log.totals(SpeedLog::Period::all, now, tokyo)[SpeedUnit::words].words, 8);
    // No entry chosen means an empty table, not a table of zeros.
    EXPECT_TRUE(log.totals(SpeedLog::Period::week, at(2027, 1, 6), tokyo).empty());
}

TEST(SpeedLog, WeeklySpeedsSkipWeeksWithoutSpeakingOrADate) {
    SpeedLog log;
    log.weeks = {{"2026-10-05", SpeedUnit::words, {100, 60, 0, 1}},
                 {"2026-10-12", SpeedUnit::words, {100, 0, 0, 1}},
                 {"bad", SpeedUnit::words, {100, 60, 0, 1}},
                 {"2026-10-19", SpeedUnit::japanese, {300, 60, 0, 1}},
                 {"2026-10-26", SpeedUnit::words, {50, 20, 0, 1}}};
    // Left over are 100 words in 60 s, which is 100 a minute, and 50 words in 20 s, which is 150;
    // the others fall out for zero seconds, an unreadable key or the other unit.
    auto points = log.weeklySpeeds(SpeedUnit::words, tokyo);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].start, at(2026, 10, 5, 0));
    EXPECT_DOUBLE_EQ(points[0].perMinute, 100);
    EXPECT_DOUBLE_EQ(points[1].perMinute, 150);
}

TEST(SpeedLog, FileFormatRoundTripsAndRefusesWhatItCannotRead) {
    SpeedLog log;
    // 2.5 and 0.75 are exact in binary, so the round trip can be compared with plain equality.
    log.add(SpeedUnit::words, 3, 1, at(2026, 11, 3), tokyo, 2.5, 0.75);
    foundation::JSONWriter writer;
    log.writeJSON(writer);
    const std::string text = writer.finish();
    EXPECT_EQ(SpeedStore::decode(text), log);
    EXPECT_NE(text.find("\"totals\" : {"), std::string::npos) << text;

    // As another writer may lay it out: keys in any order, integral numbers, no since.
    EXPECT_EQ(SpeedStore::decode(R"({"weeks":[{"totals":{"dictations":2,"waiting":1,"recording":60,"words":90},
              "unit":"japanese","week":"2026-11-02"}]})"),
              (SpeedLog{std::nullopt, {{"2026-11-02", SpeedUnit::japanese, {90, 60, 1, 2}}}}));
    // In turn: an unknown unit, totals without dictations, no weeks array, an array at the root,
    // and text that is not JSON.
    for (const char* bad : {R"({"weeks":[{"week":"2026-11-02","unit":"klingon","totals":{"words":1,"recording":1,"waiting":0,"dictations":1}}]})",
                            R"({"weeks":[{"week":"2026-11-02","unit":"words","totals":{"words":1,"recording":1,"waiting":0}}]})",
                            R"({"since":1})", "[]", "not json"})
        EXPECT_FALSE(SpeedStore::decode(bad)) << bad;
}

TEST(SpeedCounting, CountsWordsOrJapaneseCharacters) {
    using YourSpeed::Count;
    EXPECT_EQ(YourSpeed::wordCount("Banana passport Zanzibar"), (Count{SpeedUnit::words, 3}));
    // Eight characters before the space, the full stop among them, and four after it make 12.
    EXPECT_EQ(YourSpeed::wordCount("お疲れさまです。 明日の件"), (Count{SpeedUnit::japanese, 12}));
    for (const char* nothing : {"", "   ", " , — ", "\n\n"}) EXPECT_EQ(YourSpeed::wordCount(nothing).count, 0) << nothing;
    EXPECT_DOUBLE_EQ(YourSpeed::recordingSeconds(60, 40), 40);
    // Zero, missing and longer than the recording each fall back to the 60 s recording.
    for (std::optional<double> unusable : {std::optional<double>(0), std::optional<double>(), std::optional<double>(70)})
        EXPECT_DOUBLE_EQ(YourSpeed::recordingSeconds(60, unusable), 60);
    EXPECT_DOUBLE_EQ(YourSpeed::recordingSeconds(-1, std::nullopt), 0);
}

TEST(SpeedCounting, OnlyPastedTrackedDictationsWithWordsCount) {
    const YourSpeed::Dictation pasted{"Send it today", true, true, false, false, false};
    EXPECT_TRUE(YourSpeed::counts(pasted));
    // Changes one field of a fresh copy, so each refusal below has a single cause.
    auto changed = [&](auto change) {
        YourSpeed::Dictation d = pasted;
        change(d);
        return YourSpeed::counts(d);
    };
    EXPECT_FALSE(changed([](auto& d) { d.pasted = false; }));
    EXPECT_FALSE(changed([](auto& d) { d.tracking = false; }));
    EXPECT_FALSE(changed([](auto& d) { d.command = true; }));
    EXPECT_FALSE(changed([](auto& d) { d.cancelled = true; }));
    EXPECT_FALSE(changed([](auto& d) { d.snippet = true; }));
    EXPECT_FALSE(changed([](auto& d) { d.text = " , — "; }));
}

// Runs the store's writes at once, so the test reads the file right after.
class InlineQueue final : public foundation::Executor {
public:
    void post(std::function<void()> work) override { work(); }
    // The delay is ignored and the work has already run on return, so the handle is empty.
    foundation::TimerHandle postAfter(double, std::function<void()> work) override {
        work();
        return {};
    }
};

class SpeedStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return files.folder() / SpeedStore::kFileName; }
    // home must stay above files, whose initialiser reads home.root(), since members are
    // constructed in declaration order.
    testing::TemporaryHome home;
    SideFiles files{home.root() / "data" / "Quendra"};
    std::shared_ptr<InlineQueue> queue = std::make_shared<InlineQueue>();
};

TEST_F(SpeedStoreTest, RecordsCountsAndSecondsButNoWord) {
    SpeedStore store(files, queue);
    int changes = 0;
    auto subscription = store.subscribe([&](const SpeedLog&) { ++changes; });
    store.record("Banana passport Zanzibar", {2.5, 500, 250}, 40.0, at(2026, 11, 3));
    const std::string text = foundation::readFileText(file());
    for (const char* word : {"Banana", "passport", "Zanzibar"}) EXPECT_EQ(text.find(word), std::string::npos);
    const auto json = nlohmann::json::parse(text);
    ASSERT_EQ(json["weeks"].size(), 1u);
    const auto& totals = json["weeks"][0]["totals"];
    EXPECT_EQ(totals.size(), 4u);
    EXPECT_EQ(totals["words"], 3);
    EXPECT_EQ(totals["recording"], 2.5);  // the recording is shorter than the speaking seconds
    // 500 and 250 add up to 750 milliseconds, logged as seconds.
    EXPECT_EQ(totals["waiting"], 0.75);
    EXPECT_EQ(totals["dictations"], 1);
    EXPECT_EQ(changes, 1);

    store.record(" , — ", {5, 0, 0}, std::nullopt, at(2026, 11, 3));  // nothing to count: no change
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SpeedStore(files, queue).log(), store.log());  // a new store reads it back

    store.reset();
    // Reset leaves a readable empty log on disk rather than no file.
    EXPECT_EQ(SpeedStore::decode(foundation::readFileText(file())), SpeedLog{});
}

TEST_F(SpeedStoreTest, AFileItCannotReadIsKeptAsideBeforeTheNextSave) {
    const std::string unknown =
        R"({"weeks":[{"week":"2026-11-02","unit":"klingon","totals":{"words":1,"recording":1,"waiting":0,"dictations":1}}]})";
    // Written before the store exists, so the store meets it while loading.
    foundation::writeFileAtomically(file(), unknown);
    SpeedStore store(files, queue);
    EXPECT_EQ(store.log(), SpeedLog{});
    store.record("one two", {3, 0, 0}, std::nullopt, at(2026, 11, 3));
    EXPECT_EQ(foundation::readFileText(file().string() + ".unreadable"), unknown);
    EXPECT_EQ(store.log().weeks.size(), 1u);
}

TEST_F(SpeedStoreTest, AStoreWithAGivenLogNeverTouchesTheDisk) {
    SpeedStore store{SpeedLog{}};
    EXPECT_FALSE(store.saves());
    store.record("one two three", {3, 0, 0}, std::nullopt);
    store.reset();
    // The folder itself is missing, which shows that neither record nor reset wrote into it.
    EXPECT_FALSE(std::filesystem::exists(files.folder()));
}

}  // namespace
}  // namespace quendra

/*
 * Pins the exact wording and rounding of the speed texts, then of whole summaries built from small
 * logs. The inputs sit on or near the limits where a text changes, so a shifted threshold shows up
 * as a different string. Dates are fixed and read in one named zone, which keeps week and month
 * membership independent of the machine. Default TypingSpeeds stand for the estimates, 40 words
 * and 100 Japanese characters a minute in the expected values.
 */
#include "Sources/Quendra/Speed/SpeedSummary.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

#include <gtest/gtest.h>

namespace quendra::YourSpeed {
namespace {

const foundation::Calendar tokyo = foundation::Calendar::iso8601(*foundation::TimeZone::named("Asia/Tokyo"));
// Noon keeps the moment well away from either day boundary. An invalid date would dereference an
// empty optional, so pass real dates only.
foundation::Date at(int year, int month, int day) { return *tokyo.date({year, month, day}, 12); }

TEST(SpeedTexts, TimeRoundsByItsSize) {
    // The pairs straddle the rounding limits: 749 s is 12.48 min and goes down to 10, 750 s is
    // 12.5 min and goes up to 15. At 7500 s, or 125 min, the step is already ten, which gives 130
    // min.
    const std::pair<double, const char*> cases[] = {
        {29, "less than a minute"}, {31, "about 1 min"},       {569, "about 9 min"},
        {570, "about 10 min"},      {749, "about 10 min"},     {750, "about 15 min"},
        {7044, "about 1 h 55 min"}, {7500, "about 2 h 10 min"}, {-120, "less than a minute"},
        {7200, "about 2 h"},        {3420, "about 55 min"},    {3540, "about 1 h"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(timeText(seconds), text) << seconds;
}

TEST(SpeedTexts, ComparisonAgainstTyping) {
    // Against 40, the rates 42 and 38 are exactly 1.05 and 0.95 times, which shows that both
    // limits belong to faster and slower.
    const std::pair<double, const char*> cases[] = {
        {42, "faster than typing"}, {38, "slower than typing"}, {40, "about the same as typing"},
        {135, "more than 3 times typing"}, {81.2, "about 2 times typing"}, {118.8, "more than 2 times typing"},
    };
    for (auto [rate, text] : cases) EXPECT_EQ(comparison(40, rate), text) << rate;
    EXPECT_EQ(comparison(0, 1.0), "about the same as typing");  // a typing speed below 1 counts as 1
}

TEST(SpeedTexts, TimeSavedAddsAcrossUnitsWithoutAFloor) {
    const TypingSpeeds estimates;
    // Words save 600 - 300 = 300 s and Japanese saves 180 - 60 = 120 s, together 420.
    EXPECT_DOUBLE_EQ(timeSaved({{SpeedUnit::words, {400, 300, 0, 1}}, {SpeedUnit::japanese, {300, 60, 0, 1}}}, estimates),
                     420);
    EXPECT_DOUBLE_EQ(timeSaved({{SpeedUnit::words, {400, 300, 12, 1}}}, estimates), 288);
    // Typing 40 words takes 60 s, but speaking and waiting took 90 s, so the result stays
    // negative.
    EXPECT_DOUBLE_EQ(timeSaved({{SpeedUnit::words, {40, 80, 10, 1}}}, estimates), -30);
}

TEST(SpeedTexts, RateLabelsAndTheirSwitches) {
    // 101 * 60 / 44 is 137.7, which rounds to 138.
    EXPECT_EQ(rateLabel(101, SpeedUnit::words, false, 44), "138 wpm");
    EXPECT_EQ(rateLabel(101, SpeedUnit::words, true, 44), "101 words · 138 wpm");
    // 2.9 s lies just under the 3 s minimum.
    EXPECT_EQ(rateLabel(8, SpeedUnit::words, true, 2.9), std::nullopt);
    EXPECT_EQ(rateLabel(0, SpeedUnit::words, true, 44), std::nullopt);
    EXPECT_EQ(rateLabel(220, SpeedUnit::japanese, false, 44), "300文字/分");
    const BarSwitches on{true, true, true, false};
    EXPECT_EQ(barRateLabel(101, SpeedUnit::words, 44, on), "138 wpm");
    // Each case turns off one of the three required switches and leaves the word count on, which
    // must not bring the label back by itself.
    for (BarSwitches off : {BarSwitches{false, true, true, true}, BarSwitches{true, false, true, true},
                            BarSwitches{true, true, false, true}})
        EXPECT_EQ(barRateLabel(101, SpeedUnit::words, 44, off), std::nullopt);
}

// Makes a log from a single add of words, so the totals of a period holding that date are the very
// numbers passed in.
SpeedLog oneAdd(int64_t words, int64_t dictations, foundation::Date date, double recording, double waiting) {
    SpeedLog log;
    log.add(SpeedUnit::words, words, dictations, date, tokyo, recording, waiting);
    return log;
}

TEST(SpeedTexts, MenuLineFromTheFifthDictationInATrackedWeek) {
    // 2880 words take 4320 s to type at 40 wpm; less 1440 s of speaking and waiting, 48 min
    // remain, shown as 50. The rate is 2880 words in 1280 s, or 135 a minute.
    const SpeedLog menuLog = oneAdd(2880, 5, at(2026, 11, 3), 1280, 160);
    const auto line = menuLine(menuLog, {}, true, at(2026, 11, 5), tokyo);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->first, "Saved about 50 min this week");
    EXPECT_EQ(line->second, "135 wpm on average · Your Speed…");
    EXPECT_FALSE(menuLine(menuLog, {}, false, at(2026, 11, 5), tokyo));
    EXPECT_FALSE(menuLine(menuLog, {}, true, at(2026, 11, 12), tokyo));  // nothing counted this week
    // One dictation short of the five needed, though the week has speaking time.
    EXPECT_FALSE(menuLine(oneAdd(40, 4, at(2026, 11, 3), 20, 0), {}, true, at(2026, 11, 5), tokyo));
    // 10 words are 15 s of typing against 10 s of speaking, so 5 s saved takes the special wording
    // for less than a minute.
    const auto tiny = menuLine(oneAdd(10, 5, at(2026, 11, 3), 10, 0), {}, true, at(2026, 11, 5), tokyo);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->first, "Saved less than a minute this week");
}

TEST(SpeedSummaryTest, TheLongRunExample) {
    // The recording time is 58,400 words at 135 a minute. At 40 wpm typing takes 87,600 s, which
    // leaves about 1017 min saved, shown as 17 h.
    const SpeedLog log = oneAdd(58400, 1240, at(2026, 9, 26), 25955.555555555555, 620);
    const SpeedSummary estimate = summary(log, SpeedLog::Period::all, {}, at(2026, 11, 5), tokyo);
    EXPECT_FALSE(estimate.empty);
    EXPECT_EQ(estimate.heroTitle, "Time saved since 26 Sep");
    EXPECT_EQ(estimate.heroValue, "about 17 h");
    EXPECT_EQ(estimate.baselineText(), "compared with typing at 40 wpm (estimate)");
    EXPECT_EQ(estimate.tiles, (std::vector<SpeedSummary::Tile>{
                                  {"Your average speed", "135 wpm", "more than 3 times typing"},
                                  {"Words dictated", "58,400", "in 1,240 dictations"}}));
    EXPECT_EQ(estimate.whatIf, "At 60 wpm typing it would be about 8 h 50 min saved. It depends a lot on how fast "
                               "you type, so set yours below.");

    TypingSpeeds own;
    // A speed of one's own removes both the "(estimate)" mark and the what-if line.
    own.set(SpeedUnit::words, 50, TypingSpeeds::From::own);
    const SpeedSummary mine = summary(log, SpeedLog::Period::all, own, at(2026, 11, 5), tokyo);
    EXPECT_EQ(mine.baselineText(), "compared with typing at 50 wpm");
    EXPECT_EQ(mine.whatIf, std::nullopt);
}

TEST(SpeedSummaryTest, BothUnitsAndAnEmptyPeriod) {
    // Four dictations here and one below reach five in the log. Japanese has 600 s of speaking
    // against 300 s, so it leads although it has fewer dictations.
    SpeedLog log = oneAdd(400, 4, at(2026, 11, 3), 300, 0);
    log.add(SpeedUnit::japanese, 300, 1, at(2026, 11, 3), tokyo, 600, 0);
    const SpeedSummary both = summary(log, SpeedLog::Period::week, {}, at(2026, 11, 5), tokyo);
    EXPECT_EQ(both.main, SpeedUnit::japanese);  // more speaking time in Japanese
    EXPECT_EQ(both.heroTitle, "Time saved this week");
    EXPECT_EQ(both.baselineText(), "compared with typing at 100文字/分 (estimate) and 40 wpm (estimate)");
    ASSERT_EQ(both.tiles.size(), 4u);
    EXPECT_EQ(both.tiles[0].title, "Your average speed (Japanese)");
    EXPECT_EQ(both.tiles[1], (SpeedSummary::Tile{"Characters dictated", "300", "in 1 dictation"}));

    // December holds no dictations, so there are no tiles and the main unit comes from the
    // November entries.
    const SpeedSummary later = summary(log, SpeedLog::Period::month, {}, at(2026, 12, 15), tokyo);
    EXPECT_EQ(later.heroValue, "nothing yet");
    EXPECT_EQ(later.main, SpeedUnit::japanese);  // from the whole log
    EXPECT_TRUE(later.tiles.empty());
    // An empty log has no start day, so the title drops the "since" part.
    EXPECT_EQ(summary(SpeedLog{}, SpeedLog::Period::all, {}, at(2026, 12, 15), tokyo).heroTitle, "Time saved");
}

}  // namespace
}  // namespace quendra::YourSpeed

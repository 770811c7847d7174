/*
 * Checks the scoring, the status line, both sheet models and the speed limits against worked
 * numbers. Many scoring cases are cut from the sample itself, so skipped and extra words sit at
 * known places. The sheet models run without a display or any waiting: the tests pass made-up
 * dates to setTyped and tick and catch the test's answer in a callback. The last test covers
 * TypingSpeeds, whose estimate the own-speed sheet quotes.
 */
#include "Sources/Quendra/Speed/TypingTest.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/TypingTestSheets.hpp"

#include <gtest/gtest.h>

namespace quendra::TypingTest {
namespace {

// Words `from` to `to` (1-based, inclusive) of the English sample, joined with blanks.
std::string sampleSlice(size_t from, size_t to) {
    // Splitting at blanks alone keeps case and punctuation as in the sample. `from` is lowered by
    // one but `to` is not, as the end iterator is exclusive: 4 to 20 gives 17 words. `from` must
    // be at least 1 and `to` at most the word count.
    const auto words = unicode::splitOmittingEmpty(englishSample(), ' ');
    return unicode::joined(std::vector<std::string>(words.begin() + long(from - 1), words.begin() + long(to)), " ");
}

TEST(TypingTest, ScoresByTheCheapestAlignment) {
    ASSERT_EQ(sampleWords().size(), 111u);
    struct Case { std::string typed; bool japanese; Score want; };
    const auto japaneseCharacters = unicode::characters(japaneseSample());
    std::string japaneseSkip;
    // Leaves out the character at index 10, so 39 of 40 remain. All 39 must count as correct;
    // comparing by position would fail those after the gap.
    for (size_t i = 0; i < 40; ++i)
        if (i != 10) japaneseSkip += japaneseCharacters[i];
    // The "qu" with no blank after it is not judged, hence 2 words. Leaving out the third word
    // costs no typo: 2 + 17 = 19 correct. The extra "really" costs one typo and none of the 20
    // words around it.
    const Case cases[] = {
        {"Hey Quenny, quick update from me. I started using Quendra this week and I am hoked ", false, {15, 1}},
        {"Hey Quenny, qu", false, {2, 0}},
        {sampleSlice(1, 2) + " " + sampleSlice(4, 20) + " ", false, {19, 0}},
        {sampleSlice(1, 10) + " really " + sampleSlice(11, 20) + " ", false, {20, 1}},
        {sampleSlice(1, 9) + "\n" + sampleSlice(10, 20) + "\n", false, {20, 0}},
        {"hey quenny quick Update. ", false, {4, 0}},
        {japaneseSkip, true, {39, 0}},
        {"", false, {0, 0}},
        {"!!! ", false, {0, 1}},  // punctuation alone is an item that never matches
    };
    for (const auto& c : cases) EXPECT_EQ(tally(c.typed, c.japanese), c.want) << c.typed;
    // Of the 444 items judged, one "hey" finds its match and 443 are typos.
    EXPECT_EQ(compare(std::vector<std::string>(500, "hey"), sampleWords()).typos, 443);  // cut at 4 × 111
}

TEST(TypingTest, SpeedCountdownAndStatusLine) {
    EXPECT_EQ(speed(sampleSlice(1, 21) + " ", false, 30), 42);
    EXPECT_EQ(speed("Hey ", false, 0.5), 0);
    EXPECT_EQ(timeLeftText(36), "0:24 left");
    // 55.1 s are left, which rounds up to 56.
    EXPECT_EQ(timeLeftText(4.9), "0:56 left");
    EXPECT_EQ(timeLeftText(0), "1:00 left");
    EXPECT_EQ(timeLeftText(75), "0:00 left");
    const std::string quick = "Hey Quenny, quick update ";
    EXPECT_EQ(statusLine(quick, false, false, 3), "4 words · 0 typos · 0:57 left");
    EXPECT_EQ(statusLine(quick, false, false, 4.9), "4 words · 0 typos · 0:56 left");
    EXPECT_EQ(statusLine(quick, false, false, 5), "4 words · 48 wpm · 0 typos · 0:55 left");
    // No blank follows the last word, but the test is finished, so it counts: 4 × 60 / 6 = 40.
    EXPECT_EQ(statusLine("Hey Quenny, quick update", false, true, 6), "4 words · 40 wpm · 0 typos · Done");
    // Word 31 is replaced by "the": 30 + 10 = 40 correct in 30 s is 80 per minute.
    std::string withTypo = sampleSlice(1, 30) + " the " + sampleSlice(32, 41) + " ";
    EXPECT_EQ(statusLine(withTypo, false, false, 30), "40 words · 80 wpm · 1 typo · 0:30 left");
}

using foundation::Date;
Date second(double s) { return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s))); }

TEST(TypingTestModel, TheMinuteStartsAtTheFirstCharacter) {
    // The outer optional tells whether the callback ran, the inner one holds its answer, so a
    // cancelled test differs from one not yet answered.
    std::optional<std::optional<int64_t>> answer;
    TypingTestModel test(SpeedUnit::words, [&](std::optional<int64_t> speed) { answer = speed; });
    test.tick(second(100));
    EXPECT_FALSE(test.started());
    EXPECT_FALSE(test.mainButtonEnabled());
    EXPECT_EQ(test.statusLine(), "0 words · 0 typos · 1:00 left");
    test.setTyped("Hey Quenny, quick update ", second(100));
    test.tick(second(130));
    EXPECT_DOUBLE_EQ(test.elapsed(), 30);
    EXPECT_EQ(test.mainButtonTitle(), "Finish");
    test.mainButton();  // Finish after 30 s: the words over 30 s
    EXPECT_TRUE(test.finished());
    EXPECT_EQ(test.score(), 8);
    EXPECT_EQ(test.mainButtonTitle(), "Use 8 wpm");
    test.setTyped("more words", second(131));  // a finished test takes no more typing
    EXPECT_EQ(test.typed(), "Hey Quenny, quick update ");
    test.mainButton();
    EXPECT_EQ(answer, std::optional<std::optional<int64_t>>(8));
}

TEST(TypingTestModel, StopsByItselfAtSixtySecondsAndNeedsAScore) {
    std::optional<std::optional<int64_t>> answer;
    TypingTestModel test(SpeedUnit::words, [&](std::optional<int64_t> speed) { answer = speed; });
    test.setTyped("zzz", second(0));
    test.tick(second(61));
    EXPECT_TRUE(test.finished());
    EXPECT_DOUBLE_EQ(test.elapsed(), 60);
    EXPECT_FALSE(test.mainButtonEnabled());  // nothing correct
    // With the button disabled the call returns before the callback, so `answer` stays unset until
    // cancel.
    test.mainButton();
    EXPECT_FALSE(answer);
    test.cancel();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
}

TEST(OwnTypingSpeedModel, ReadsAWholeNumber) {
    OwnTypingSpeedModel sheet(SpeedUnit::words, 40, [](std::optional<int64_t>) {}, [] {});
    EXPECT_EQ(sheet.value(), "40");
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {" 45\t", 45}, {"+45", 45}, {"0", 0}, {"-5", -5}, {"4.5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
    // 0 and -5 read as numbers but cannot be set, as canSet asks for at least 1.
    for (auto [text, want] : cases) {
        sheet.setValue(text);
        EXPECT_EQ(sheet.number(), want) << text;
        EXPECT_EQ(sheet.canSet(), want && *want >= 1) << text;
    }
    EXPECT_EQ(sheet.caption(), "Time saved is measured against this. The estimate is 40 wpm.");
}

TEST(TypingSpeedsTest, LimitsEstimatesAndHints) {
    TypingSpeeds speeds;
    EXPECT_EQ(speeds.perMinute(SpeedUnit::words), 40);
    EXPECT_EQ(speeds.perMinute(SpeedUnit::japanese), 100);
    EXPECT_EQ(speeds.hint(SpeedUnit::words, false), "Estimate: 40 wpm, a typical adult. Yours gives a truer number.");
    EXPECT_EQ(speeds.hint(SpeedUnit::words, true), "Estimate: 40 wpm. Take the test now so your first number is yours.");
    // Values outside the range are pulled to its nearest end, not refused: 450 words become 300, 0
    // characters become 1 and 5000 become 1000.
    speeds.set(SpeedUnit::words, 450, TypingSpeeds::From::test);
    speeds.set(SpeedUnit::japanese, 0, TypingSpeeds::From::own);
    EXPECT_EQ(speeds.words, 300);
    EXPECT_EQ(speeds.japanese, 1);
    EXPECT_EQ(speeds.hint(SpeedUnit::words, false), "From your typing test: 300 wpm.");
    EXPECT_EQ(speeds.hint(SpeedUnit::japanese, true), "Set by you: 1文字/分.");
    speeds.set(SpeedUnit::japanese, 5000, TypingSpeeds::From::own);
    EXPECT_EQ(speeds.japanese, 1000);
    speeds.set(SpeedUnit::words, std::nullopt, TypingSpeeds::From::own);
    EXPECT_EQ(speeds.perMinute(SpeedUnit::words), 40);
    EXPECT_EQ(speeds.japanese, 1000);  // the other unit is untouched
}

}  // namespace
}  // namespace quendra::TypingTest

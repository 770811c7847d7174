/*
 * Runs the notice layout and bar click self-tests under gtest and reads their printed lines. Each
 * test creates its capture before calling the checks, then counts lines by prefix, so adding,
 * dropping or renaming a check means changing the expected count here.
 */
#include "Sources/Quendra/Bar/BarClickChecks.hpp"
#include "Sources/Quendra/Bar/NoticeBarLayoutSelfTest.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A match counts only at the start of the text or right after a newline, so the same words later
// in a line are left out.
size_t linesStarting(const std::string& out, const std::string& start) {
    size_t count = 0;
    for (size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1))
        if (at == 0 || out[at - 1] == '\n') ++count;
    return count;
}

TEST(BarSelfTests, EveryStatusFitsTheNoticeBar) {
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(NoticeBar::layoutSelfTest());
    EXPECT_EQ(linesStarting(capture.text(), "ok   notice fit: "), 14u);
    EXPECT_THAT(capture.text(), HasSubstr("ok   notice fit: a long status wraps rather than growing past the widest bar\n"));
    EXPECT_THAT(capture.text(), HasSubstr("ok   notice fit: a short notice keeps the 300 px bar\n"));
}

TEST(BarSelfTests, AFailedFitShowsItsDetail) {
    SelfTest::OutputCapture capture;
    int failures = 0;
    NoticeBar::noticeCheck("x", false, "bar 300x62", failures);
    // Pins the failure format: the detail goes on its own indented line, and the caller's counter
    // rises by one.
    EXPECT_EQ(capture.text(), "FAIL notice fit: x\n     bar 300x62\n");
    EXPECT_EQ(failures, 1);
}

TEST(BarSelfTests, TheBarTakesClicksOnlyForADictionaryNotice) {
    SelfTest::OutputCapture capture;
    int failures = 0;
    barClickChecks(failures);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(linesStarting(capture.text(), "ok   auto-add: bar: "), 5u);
    EXPECT_THAT(capture.text(), Not(HasSubstr("FAIL")));
}

}  // namespace
}  // namespace quendra

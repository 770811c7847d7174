/*
 * Checks the self-test's runners: the closing line and result of a set of groups, the exit status
 * and order of a run with a failing suite, and the speed suite under three time zones. An
 * OutputCapture is in place before each run, so the printed lines can be compared.
 */
#include "Sources/Quendra/SelfTest/Suites.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/SelfTest/SpeedSuite.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace quendra::SelfTest {
namespace {

void passingGroup(int& failures) { expectString("passes", "x", "x", failures); }
void failingGroup(int& failures) { expectString("fails", "x", "y", failures); }

// In the second row a passing group stands between two failing ones: the count must run across the
// groups and close at 2.
TEST(SelfTestHarness, GroupsCloseWithTheirCount) {
    struct Row {
        std::vector<InlineGroup> groups;
        bool passed;
        std::string closingLine;
    };
    const Row rows[] = {
        {{passingGroup, passingGroup}, true, "All checks passed.\n"},
        {{failingGroup, passingGroup, failingGroup}, false, "2 check(s) failed.\n"},
    };
    for (const auto& row : rows) {
        OutputCapture capture;
        EXPECT_EQ(runGroups(row.groups), row.passed);
        const std::string& text = capture.text();
        // Guards the subtraction below: with a shorter text the unsigned difference would wrap
        // around and substr would throw.
        ASSERT_GE(text.size(), row.closingLine.size());
        EXPECT_EQ(text.substr(text.size() - row.closingLine.size()), row.closingLine);
    }
}

TEST(SelfTestHarness, AFailingSuiteFailsTheRunButLaterSuitesStillRun) {
    std::vector<std::string> ran;
    // The name and the flag are copied into the suite, as these parameters are gone once the
    // factory returns; `ran` is held by reference and outlives the suites.
    auto suite = [&](std::string name, bool passes) -> Suite {
        return [&ran, name, passes] {
            ran.push_back(name);
            int failures = 0;
            expectBool(name, passes, true, failures);
            return failures == 0;
        };
    };
    OutputCapture capture;
    // The failure sits in the middle, so the run must both go on to the third suite and remember
    // the failure past its success.
    EXPECT_EQ(runSuites({suite("first", true), suite("second", false), suite("third", true)}), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_NE(capture.text().find("FAIL second\n     got:  false\n     want: true\n"), std::string::npos);
    EXPECT_EQ(runSuites({suite("first", true), suite("third", true)}), 0);
}

// The speed suite alone, in another time zone too: every check passes, and the two checks of
// the settings window, which is not here yet, say so on a skip line and never as passed.
TEST(SelfTestHarness, TheSpeedSuiteRunsInAnyZone) {
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "UTC"}) {
        const char* before = std::getenv("TZ");
        // Copied before setenv, which may invalidate the text getenv pointed to.
        const std::string kept = before ? before : "";
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ; the same call follows once the old value is
        // back.
        tzset();
        OutputCapture capture;
        const bool passed = speedSuite();
        // The zone is put back before the expectations below. A variable that was missing is
        // removed again, because an empty TZ does not mean the same as an unset one.
        if (before) setenv("TZ", kept.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        EXPECT_TRUE(passed) << zone << "\n" << capture.text();
        const std::string& text = capture.text();
        // Searching backwards from position 0 can match only at the very start, so the output must
        // begin with this line.
        EXPECT_EQ(text.rfind("ok   speed: 400 words in 300 s is 80 wpm\n", 0), 0u) << zone;
        EXPECT_TRUE(text.ends_with("speed: all passed\n")) << zone;
        for (const char* line : {"ok   speed: time rounds by its size\n",
                                 "ok   speed: month boundaries go by the week's Thursday\n",
                                 "ok   speed: the 60 s recording with a 20 s silence is timed 39.9 s of speaking\n",
                                 "ok   speed: menu: the line sits after Paste Last Dictation, between separators\n",
                                 "ok   speed: the Your Speed tab comes right after Snippets\n",
                                 "ok   speed: settings search finds the tab, the bar switch and the Privacy row\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        // A skip line fails the test as well.
        EXPECT_EQ(text.find("skip speed:"), std::string::npos);
    }
}

}  // namespace
}  // namespace quendra::SelfTest

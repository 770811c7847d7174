/*
 * Runs the check helpers with their output captured, then compares the failure count and the exact
 * printed text. The capture is created before the first check in each of those tests, so the
 * deliberately failing checks print into it and not to standard output. The run loop helper is
 * tested apart, with a loop the test supplies.
 */
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

namespace quendra::SelfTest {
namespace {

TEST(SelfTestHarness, CheckLinesAndFailureCount) {
    OutputCapture capture;
    int failures = 0;
    expectString("same text", "a", "a", failures);
    expectBool("same truth", true, true, failures);
    // Passing checks must leave the caller's count alone; the two failing ones below then bring it
    // to exactly 2.
    EXPECT_EQ(failures, 0);
    expectString("other text", "got this", "want that", failures);
    expectBool("other truth", false, true, failures);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(capture.text(),
              "ok   same text\n"
              "ok   same truth\n"
              "FAIL other text\n"
              "     got:  got this\n"
              "     want: want that\n"
              "FAIL other truth\n"
              "     got:  false\n"
              "     want: true\n");
}

// A missing text shows as "nil" but is compared as missing: the text "nil" still differs.
TEST(SelfTestHarness, EqualChecksOfTextsThatMayBeMissing) {
    OutputCapture capture;
    int failures = 0;
    expectEqual("both missing", std::nullopt, std::nullopt, failures);
    expectEqual("same text", std::string("a"), std::string("a"), failures);
    EXPECT_EQ(failures, 0);
    // Both sides print as nil, yet this must fail: the check compares a missing value with a
    // present one before either is turned into text.
    expectEqual("missing or the word", std::nullopt, std::string("nil"), failures);
    expectEqual("text or missing", std::string("All done."), std::nullopt, failures);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(capture.text(),
              "ok   both missing\n"
              "ok   same text\n"
              "FAIL missing or the word\n"
              "     got:  nil\n"
              "     want: nil\n"
              "FAIL text or missing\n"
              "     got:  All done.\n"
              "     want: nil\n");
}

// Line feeds show as "\n" but are compared as themselves: a value spelling out the backslash
// still differs.
TEST(SelfTestHarness, PumpingRunsHalfASecondOfQueuedWork) {
    foundation::ManualDispatcher dispatcher;
    std::vector<double> ran;
    auto note = [&](double at) { return [&ran, at] { ran.push_back(at); }; };
    dispatcher.mainLoop().post(note(0));
    dispatcher.mainLoop().postAfter(0.2, note(0.2));
    dispatcher.mainLoop().postAfter(0.5, note(0.5));
    // Lies beyond the 0.5 s that pumpMainRunLoop runs, so it must not appear in the result, while
    // the entry due at exactly 0.5 must.
    dispatcher.mainLoop().postAfter(0.7, note(0.7));
    pumpMainRunLoop(dispatcher.mainLoop());
    EXPECT_EQ(ran, (std::vector<double>{0, 0.2, 0.5}));
}

TEST(SelfTestHarness, OneLineChecksShowLineFeeds) {
    OutputCapture capture;
    int failures = 0;
    expectOneLine("same lines", "a\nb", "a\nb", failures);
    // The first value holds a real line feed (three characters), the second a backslash and an n
    // (four). They differ, although escaping makes the got and want lines look identical.
    expectOneLine("spelled out", "a\nb", "a\\nb", failures);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(capture.text(),
              "ok   same lines\n"
              "FAIL spelled out\n"
              "     got:  a\\nb\n"
              "     want: a\\nb\n");
}

}  // namespace
}  // namespace quendra::SelfTest

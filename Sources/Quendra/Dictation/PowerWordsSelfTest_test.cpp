/*
 * Runs the power-word self-test suites under gtest with their printed lines captured, then checks
 * the helpers that word those lines. A suite reports both through its return value and through its
 * text, so the tests read both. Where the command word matters, a scoped override fixes it for the
 * length of one test.
 */
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::PowerWords {
namespace {

TEST(PowerWordsSelfTest, TheSuitePassesAndPutsTheCleanersHooksBack) {
    CommandWord::ScopedOverride word{"Power"};
    // The capture has to exist before the suite runs, or the lines checked below would not be
    // collected.
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(selfTest()) << capture.text();
    const std::string& text = capture.text();
    // Looking for FAIL as well as the return value also catches a row that printed a failure
    // without turning the result false.
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    EXPECT_NE(text.find("ok   power words: comma, mid-sentence\n"), std::string::npos);
    EXPECT_NE(text.find("ok   power words: unchanged: \"the power of the period\"\n"), std::string::npos);
    EXPECT_NE(text.find("ok   power words: pasted: the rules text when the model drops a Power word\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("Power word checks passed.\n"));
    // The formatter is shared by the whole process, so one left behind by the suite would answer
    // for the model in later tests.
    EXPECT_FALSE(Cleaner::hasTestFormatter());
    EXPECT_DOUBLE_EQ(timeLimit(), 3.5);
}

TEST(PowerWordsSelfTest, ThePreviewSuitePasses) {
    CommandWord::ScopedOverride word{"Power"};
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(livePreviewSelfTest()) << capture.text();
    EXPECT_EQ(capture.text().find("FAIL"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("ok   stray wake: another wake phrase\n"), std::string::npos);
    EXPECT_TRUE(capture.text().ends_with("ok   speech spans: consecutive chunks are one stretch\n"
                                         "Power preview, stray wake and live wake checks passed.\n"));
}

// What the suite's describers say beyond its own rows.
TEST(PowerWordsSelfTest, DescribersAndTheStandInModel) {
    CommandWord::ScopedOverride word{"Quenny"};
    EXPECT_EQ(describeEndAction(endAction("Send it, quenny undo that")), "quenny undo that | Send it");
    auto now = std::chrono::system_clock::now();
    // Both sides carry 42, so the refusal comes from the age: 130 s is past the 120 s limit.
    IdleSend::Last old{42, now - std::chrono::seconds(130), false};
    EXPECT_EQ(describeDeleteDecision(old, 42, now), "the last dictation ended 130 s ago (more than 2 minutes)");

    ModelBox box;
    EXPECT_EQ(fakeModelAnswer("recall, then call", box), "reCall, then Call");
    box.dropCommas = true;
    EXPECT_EQ(fakeModelAnswer("a, b, call", box), "a b Call");
}

// The stand-in suite line shows a multi-line value on one line.
TEST(PowerWordsSelfTest, CheckLinesShowLineFeedsOnOneLine) {
    SelfTest::OutputCapture capture;
    int failures = 0;
    // The two values differ just in the line feed, which the report must show as a backslash and
    // an n.
    expectText("two lines", "Dear Ivo\nthanks", "Dear Ivo thanks", failures);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(capture.text(),
              "FAIL power words: two lines\n     got:  Dear Ivo\\nthanks\n     want: Dear Ivo thanks\n");
}

}  // namespace
}  // namespace quendra::PowerWords

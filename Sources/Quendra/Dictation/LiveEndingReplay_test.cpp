/*
 * Runs the live-ending replay under gtest: two tests call the self-test suites and read their
 * captured output, two call the replay helpers on written-out transcripts and tones. The captured
 * text is streamed into the failure message, so a red test shows which suite check failed.
 * Overrides, home and captures are locals, so each ends with its test.
 */
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(LiveEndingReplayTest, TheReplaySuitePassesAndPutsTheCommandWordBack) {
    testing::TemporaryHome home;
    CommandWord::ScopedOverride word{"Kestrel"};
    SelfTest::OutputCapture output;
    EXPECT_TRUE(LiveWakePreview::replaySelfTest()) << output.text();
    // A suite that left its own word in place of "Kestrel" would fail here.
    EXPECT_EQ(CommandWord::override(), "Kestrel");
    EXPECT_NE(output.text().find("ok   live ending: migrated: the 16:18 recording finishes\n"), std::string::npos);
    EXPECT_TRUE(output.text().ends_with("ok   live ending: all passed\n"));
}

TEST(LiveEndingReplayTest, TheLiveSendChecksPass) {
    SelfTest::OutputCapture output;
    int failures = 0;
    LiveWakePreview::liveSendReplayTest(failures);
    EXPECT_EQ(failures, 0) << output.text();
    EXPECT_NE(output.text().find("ok   sound-alike send: \"power and send\", 2 checks\n"), std::string::npos);
}

TEST(LiveEndingReplayTest, ReplaysNameTheDecidingCheckAndEverySend) {
    CommandWord::ScopedOverride word{"Power"};
    const LiveEndingReplay::Phrases power{"power done", "power send", "Power"};
    // "Power of sand" first ends check 2 and is confirmed by check 3, so the decision falls there.
    // The exact "Power send" in check 5 needs no second hearing.
    const std::vector<std::string> checks{"We met.", "Good. Power of sand.", "Good. Power of sand.", "Okay. Power done.",
                                          "All good. Power send."};
    EXPECT_EQ(LiveEndingReplay::firstLiveDecision(checks, power),
              "send at check 3: soundAlikeSend(\"power of sand\")");
    EXPECT_EQ(LiveEndingReplay::liveSends(checks, power),
              (std::vector<std::string>{"check 3 \"Good. Power of sand.\": soundAlikeSend(\"power of sand\")",
                                        "check 5 \"All good. Power send.\": phrase(\"power send\", isSend: true)"}));
    EXPECT_EQ(LiveEndingReplay::firstLiveDecision({"We met."}, power), "none");
    EXPECT_EQ(LiveEndingReplay::finalTextAfterLiveEnding("We met.", "We met.", power), "live check didn't finish");
}

TEST(LiveEndingReplayTest, TestTonesHaveTheirRMSLevel) {
    auto tone = LiveEndingReplay::testTone(-24, 0.5);
    // Half a second is 8000 samples, so tones run at 16000 samples a second.
    ASSERT_EQ(tone.size(), 8000u);
    double sum = 0;
    for (float sample : tone) sum += double(sample) * double(sample);
    // Ten times the log of the mean square equals twenty times the log of the RMS, so no square
    // root is needed.
    EXPECT_NEAR(10 * std::log10(sum / double(tone.size())), -24, 0.05);
    EXPECT_TRUE(LiveEndingReplay::testTone(-24, 0).empty());
}

}  // namespace
}  // namespace quendra

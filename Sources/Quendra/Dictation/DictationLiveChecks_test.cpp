#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

class DictationLiveChecksTest : public DictationFixture {
protected:
    using State = DictationState;
};

// Spoken cancel and clear phrases act on their second consecutive live check.
TEST_F(DictationLiveChecksTest, LiveChecksCancelAndClear) {
    speakingMic(devices::builtIn);
    start();
    heard = "hello power cancel";
    press();
    advance(1.0);  // the first check (1.0 s of audio) sees it once
    heard = "hello power cancel, no wait";
    advance(0.25);  // the next check, at once, hears more: nothing happens
    EXPECT_TRUE(session->core().state.isRecording());
    heard = "hello power cancel";
    advance(0.25);  // seen once again
    EXPECT_TRUE(session->core().state.isRecording());
    advance(0.25);  // confirmed by the next check
    EXPECT_THAT(lines("discarded"),
                ElementsAre(MatchesRegex("discarded by \"power cancel\" \\(live check at 1\\.75s, [0-9]+ ms after its audio\\)")));
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(bar.calls.back(), "finish notice Cleared after 1.2");
    EXPECT_EQ(sounds.calls.back(), "cue-cleared");

    heard = "note this power clear";
    press();
    advance(1.25);
    EXPECT_THAT(lines("cleared"), ElementsAre("cleared by \"power clear\" (live check at 1.25s): still recording"));
    EXPECT_EQ(session->core().state, State::recording(false));
    EXPECT_EQ(bar.calls.back(), "live Cleared (2)");
    EXPECT_LE(recorder.state().sampleCount, 800u);  // the samples went; a buffer may have come since
    session->release().cancelRecording("test");
}

TEST_F(DictationLiveChecksTest, TheLiveLine) {
    speakingMic(devices::builtIn);
    start();
    heard = "one two three";
    press();
    advance(0.7);
    EXPECT_EQ(transcribed, std::vector<size_t>{16000});  // only the warm-up: no check under 0.75 s
    advance(0.3);
    EXPECT_THAT(bar.calls.back(), MatchesRegex("live one two three \\([01]\\)"));
    advance(11.5);
    EXPECT_THAT(bar.calls.back(), MatchesRegex("live …two three \\([01]\\)"));
    session->release().cancelRecording("test");
}

// The recording goes to the recognizer as it grows: a new one on the press, the samples from its
// start whenever the recognizer wants that many, and its end on the release; a recording the key
// cancels, which nothing transcribes, is discarded as well.
TEST_F(DictationLiveChecksTest, TheRecordingIsHandedToTheRecognizerAsItGrows) {
    speakingMic(devices::builtIn);
    start();
    std::vector<std::string> calls;
    std::size_t wanted = 48000;  // 3 s
    auto& hooks = session->live().hooks;
    hooks.recordingStarted = [&] { calls.push_back("started"); };
    hooks.recordingWanted = [&](std::size_t samples) { return samples >= wanted; };
    hooks.recordingHeard = [&](std::vector<float> samples) {
        calls.push_back("heard " + std::to_string(samples.size() / 16000) + " s");
        wanted = 128000;  // 8 s
    };
    hooks.recordingEnded = [&](bool discarded) { calls.push_back(discarded ? "discarded" : "ended"); };
    heard = "one two three";
    press();
    advance(1.0);
    session->press().hotkeyCancelled();
    EXPECT_THAT(calls, ElementsAre("started", "ended", "discarded"));
    calls.clear();
    press();
    advance(5.0);
    release();
    EXPECT_THAT(calls, ElementsAre("started", "heard 3 s", "ended"));
}

// A held key never ends on the finish phrase; hands-free it does.
TEST_F(DictationLiveChecksTest, EndPhrasesFinishOnlyHandsFree) {
    speakingMic(devices::builtIn);
    start();
    heard = "that is all " + settings->activeFinishPhrase();
    press();
    advance(3);
    EXPECT_TRUE(session->core().state.isRecording());
    EXPECT_THAT(finished, IsEmpty());
    session->release().cancelRecording("test");

    heard = "";
    press();
    advance(0.3);
    release();
    heard = "that is all " + settings->activeFinishPhrase();
    advance(3);
    ASSERT_THAT(finished, SizeIs(1));
    EXPECT_EQ(finished[0].how, "finish-phrase");
    EXPECT_EQ(finished[0].liveText, heard);
    EXPECT_EQ(finished[0].liveEnding, settings->activeFinishPhrase());
}

}  // namespace
}  // namespace quendra::testing

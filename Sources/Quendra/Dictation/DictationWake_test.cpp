#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Hotkey/ListenerInput.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using State = DictationState;

// A live wake listener on the dictation's microphone, whose detector never hears speech: it
// only keeps the recent audio, and the tests say where the last wake began.
class DictationWakeTest : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        speakingMic(devices::builtIn);
        listener.start("power", MicInput{devices::builtIn.uid, *devices::builtIn.name}, [](std::string& source) {
            source = "bundled";
            return Listener::Detector([](std::span<const float>) { return Listener::DetectorStep{}; });
        });
        advance(2);  // two seconds of the microphone in the listener's ring
    }
    void TearDown() override { listener.stop(); }
    DictationSession& startWithListener() {
        auto withListener = ground();
        withListener.listener = &listener;
        make(withListener);
        session->wake().hooks.appendHistory = [this](HistoryItem item) { history.push_back(std::move(item)); };
        session->core().setModelReady(true);
        return *session;
    }

    Listener listener{hardware(), desktop.dispatcher()};
    std::vector<HistoryItem> history;
};

// The wake starts a hands-free dictation that begins with the listener's audio from the waking
// stretch on; after a minute without new words it ends, and its text, without the wake phrase,
// is kept for Copy Last Dictation and the history, never pasted.
TEST_F(DictationWakeTest, AWakeSessionEndsAfterAMinuteWithoutNewWordsAndKeepsItsText) {
    settings->wakePhrase.set("power");
    heard = "Power, buy milk and eggs";
    startWithListener();
    listener.noteWake(16000, false);  // the waking stretch began 1 s into the listener's audio
    newLogLines();
    session->wake().wakeHeard();
    EXPECT_EQ(session->core().state, State::recording(true));
    EXPECT_TRUE(session->core().startedByWake);
    EXPECT_THAT(lines("wake:"), ElementsAre("wake: hands-free dictation started"));
    EXPECT_EQ(session->wake().handsFreeStatus(), "dictating hands-free");

    advance(1);
    EXPECT_THAT(lines("wake:"), ElementsAre(MatchesRegex("wake: the recording starts with 1\\.[0-9]{2}s the listener "
                                                         "heard before the mic opened")));
    EXPECT_GT(session->core().wakeAudioCount, 16000u);
    advance(59.5);
    EXPECT_EQ(session->core().state, State::recording(true));  // the words came at 0.5 s: not a minute yet
    advance(1);
    EXPECT_THAT(lines("hands-free ended"),
                ElementsAre("hands-free ended: no new speech for 60s",
                            MatchesRegex("hands-free ended: 4 words kept, not pasted \\(Copy Last Dictation, "
                                         "History\\), audio=6[0-9]s")));
    EXPECT_EQ(session->core().lastText, "buy milk and eggs");
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_EQ(history[0].raw, "Power, buy milk and eggs");
    EXPECT_EQ(history[0].text, "buy milk and eggs");
    EXPECT_THAT(bar.calls, Contains("finish notice Hands-free stopped: not pasted, kept for Copy Last Dictation"));
    EXPECT_THAT(sounds.calls, Contains("stop"));
    EXPECT_THAT(finished, IsEmpty());  // nothing pasted, nothing sent
    EXPECT_EQ(session->core().state, State::idle());
    // What was said before the dictation ended is no wake for the listener.
    EXPECT_GT(listener.input()->ignoreThrough(), 0);
}

TEST_F(DictationWakeTest, AWakeSessionThatHearsNothingIsCancelled) {
    startWithListener();
    session->wake().wakeHeard();
    newLogLines();
    advance(60.5);
    const auto log = newLogLines();
    EXPECT_THAT(log, Contains("hands-free ended: no new speech for 60s"));
    EXPECT_THAT(log, Contains("recording cancelled (hands-free time limit, nothing heard)"));
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_FALSE(session->core().lastText);
}

// Only an idle session wakes; during a wake session the phrase only plays the cue, and the
// listener is told why the session is busy.
TEST_F(DictationWakeTest, TheWakeWhileBusyAndTheBusyReasons) {
    startWithListener();
    EXPECT_EQ(session->wake().handsFreeStatus(), std::nullopt);
    speaker.reading = true;
    EXPECT_EQ(session->wake().handsFreeStatus(), "reading aloud");
    speaker.reading = false;

    press();  // a dictation by the key
    EXPECT_EQ(session->wake().handsFreeStatus(), "dictating");
    newLogLines();
    session->wake().wakeHeard();
    EXPECT_FALSE(session->core().startedByWake);
    EXPECT_THAT(lines("wake:"), IsEmpty());
    session->release().cancelRecording("Esc");

    session->wake().wakeHeard();
    sounds.calls.clear();
    newLogLines();
    session->wake().wakeHeardWhileRecording();
    EXPECT_THAT(sounds.calls, ElementsAre("start"));
    EXPECT_THAT(lines("hands-free:"), ElementsAre("hands-free: wake phrase heard while recording, cue played"));
    settings->playSounds.set(false);
    session->wake().wakeHeardWhileRecording();
    EXPECT_THAT(lines("hands-free:"), ElementsAre("hands-free: wake phrase heard while recording, no cue (sounds are off)"));
}

// The live line leaves out the wake phrase; a voice command after it that stays the same for
// 0.4 s ends the recording as that command (the privacy command from the final transcript).
TEST_F(DictationWakeTest, TheLiveLineAndAVoiceCommandAfterTheWakePhrase) {
    settings->wakePhrase.set("power");
    heard = "Power, buy milk";
    startWithListener();
    session->wake().wakeHeard();
    advance(1);
    EXPECT_THAT(bar.calls, Contains(MatchesRegex("live Buy milk \\([01]\\)")));
    session->release().cancelRecording("Esc");

    settings->privacyCommandOn.set(true);
    heard = "Power, privacy on.";
    session->wake().wakeHeard();
    newLogLines();
    advance(1.5);
    EXPECT_THAT(lines("hands-free finished"),
                ElementsAre(MatchesRegex("hands-free finished: a voice command, then quiet \\(live check at "
                                         "[0-9.]+s, final transcript\\)")));
    ASSERT_THAT(finished, SizeIs(1));
    EXPECT_EQ(finished[0].how, "command");
    EXPECT_EQ(finished[0].givenText, std::nullopt);
    EXPECT_EQ(finished[0].liveText, "Power, privacy on.");
    EXPECT_TRUE(finished[0].startedByWake);
}

// The dictation's microphone start says the listener holds it already.
TEST_F(DictationWakeTest, TheMicrophoneTheListenerHoldsIsAlreadyOpen) {
    startWithListener();
    newLogLines();
    press();
    advance(1);
    EXPECT_THAT(lines("mic start:"), ElementsAre(HasSubstr("(already open for the wake word)")));
}

}  // namespace
}  // namespace quendra::testing

#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

class DictationReleaseTest : public DictationFixture {
protected:
    using State = DictationState;
};

// A tap starts hands-free and says how to end it; a tap within 0.5 s of that cancels, a later
// one finishes 0.3 s after it, and a second tap in those 0.3 s cancels instead.
TEST_F(DictationReleaseTest, HandsFreeTapsFinishOrCancel) {
    speakingMic(devices::builtIn);
    start();
    press();
    advance(0.30);
    release();
    EXPECT_EQ(session->core().state, State::recording(true));
    EXPECT_EQ(delivery.statusNote, "Hands-free — tap Right Alt to finish, double-tap or Esc to cancel");
    EXPECT_EQ(bar.calls.back(), "hands-free");
    advance(0.4);
    newLogLines();
    press();
    EXPECT_THAT(lines("recording"), ElementsAre("recording cancelled (double-tap)"));
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_FALSE(delivery.statusNote);

    press();
    advance(0.3);
    release();
    advance(0.6);
    press();
    advance(0.29);
    EXPECT_THAT(finished, IsEmpty());
    advance(0.02);
    ASSERT_THAT(finished, SizeIs(1));
    EXPECT_EQ(finished[0].how, "hotkey");
    EXPECT_TRUE(finished[0].handsFree);
    EXPECT_EQ(session->core().state, State::processing());

    session->core().state = State::idle();
    press();
    advance(0.3);
    release();
    advance(0.6);
    press();
    advance(0.2);
    newLogLines();
    press();
    EXPECT_THAT(lines("recording"), ElementsAre("recording cancelled (double-tap)"));
    advance(1);
    EXPECT_THAT(finished, SizeIs(1));
}

// Where no key is heard, the hints name what ends the recording: the desktop's shortcut (the
// bar marks it, so it says to let go of it; no Esc), or else the links.
TEST_F(DictationReleaseTest, WithoutHeardKeysTheHintsNameTheDesktopsShortcutOrTheLinks) {
    speakingMic(devices::builtIn);
    settings->showOverlay.set(true);
    start();
    std::string desktopKey;
    session->core().hooks.hearsKeys = [] { return false; };
    session->core().hooks.desktopShortcutKey = [&] { return desktopKey; };
    for (const char* key : {"Meta+Space", ""}) {
        desktopKey = key;
        bar.calls.clear();
        press();
        EXPECT_THAT(bar.calls, ::testing::Contains(std::string("recording - ") + key + " live"));
        EXPECT_EQ(std::count(bar.calls.begin(), bar.calls.end(), "desktop key"), *key ? 1 : 0) << key;
        advance(0.3);
        release();
        EXPECT_EQ(delivery.statusNote, *key ? "Hands-free — tap Meta+Space to finish, double-tap to cancel"
                                            : "Recording — your shortcut ends it (quendra://stop or quendra://toggle)");
        session->release().cancelRecording("test");
    }
}

// A release between 0.35 and 1.5 s hears the last two seconds first: nothing said makes the
// recording hands-free, words finish it; from 1.5 s it finishes at once.
TEST_F(DictationReleaseTest, AShortHoldIsHeardBeforeItIsDecided) {
    speakingMic(devices::builtIn);
    start();
    struct Case {
        double held;
        std::string heard;
        bool handsFree;
        size_t transcriptions;  // the warm-up's and the decision's
    } cases[] = {{0.4, "", true, 2}, {0.4, " um ", false, 2},
                 {1.6, "", false, 3}};  // no decision: the warm-up and the live checks at 1.0 and 1.5 s
    for (const auto& c : cases) {
        session->core().state = State::idle();
        finished.clear();
        transcribed.clear();
        heard = c.heard;
        press();
        advance(c.held);
        release();
        advance(0);
        EXPECT_EQ(session->core().state, c.handsFree ? State::recording(true) : State::processing()) << c.held;
        EXPECT_EQ(transcribed.size(), c.transcriptions) << c.held;
        if (session->core().state.isRecording()) session->release().cancelRecording("test");
    }
}

// A short hold whose second hearing never answers (the recognizer busy or stuck) is finished
// 3 s after the release, so no later press is ignored; the answer that comes after that is not
// taken for the next recording's.
TEST_F(DictationReleaseTest, AShortHoldWhoseHearingDoesNotAnswerIsFinished) {
    speakingMic(devices::builtIn);
    start();
    const std::string queue = "Quendra.dictation.transcribe";
    desktop.dispatcher().holdQueue(queue);
    press();
    advance(0.8);
    release();
    advance(2.9);
    EXPECT_EQ(session->core().state, State::recording(false));
    EXPECT_THAT(finished, IsEmpty());
    newLogLines();
    advance(0.2);
    EXPECT_THAT(lines("short hold"), ElementsAre("short hold: no answer from the recognizer in 3s: finished"));
    ASSERT_THAT(finished, SizeIs(1));
    EXPECT_EQ(session->core().state, State::processing());

    session->core().state = State::idle();  // the pipeline's delivery
    press();
    heard = "";  // taken for this recording, the late answer would make it hands-free
    desktop.dispatcher().releaseQueue(queue);
    advance(0.5);
    EXPECT_EQ(session->core().state, State::recording(false));
    EXPECT_THAT(finished, SizeIs(1));
    session->release().cancelRecording("test");

    // A stop link finishes a recording while its short hold is heard: neither the wait's end nor
    // the answer touches the next recording, whose own release is heard.
    desktop.dispatcher().holdQueue(queue);
    press();
    advance(0.8);
    release();
    session->release().finishRecording("link");
    ASSERT_THAT(finished, SizeIs(2));
    EXPECT_EQ(finished[1].how, "link");
    session->core().state = State::idle();
    advance(0.5);
    press();
    advance(3);
    desktop.dispatcher().releaseQueue(queue);
    advance(0);
    EXPECT_EQ(session->core().state, State::recording(false));
    EXPECT_THAT(finished, SizeIs(2));
    release();
    ASSERT_THAT(finished, SizeIs(3));
    EXPECT_EQ(finished[2].how, "hotkey");
}

// Too little audio shows nothing heard and names the microphone when the key was held over a
// second; a third of a second or more is handed over with what the finish needs.
TEST_F(DictationReleaseTest, TooLittleAudioAndTheFinishRequest) {
    modelIsReady = false;  // a release goes straight to the finish
    coreaudio::MicrophoneFeed feed;
    feed.samples.assign(6000, 0.2f);
    feed.totalFrames = 5333;
    add(devices::builtIn, feed);
    hardware().setDefaultInput(devices::builtIn.uid);
    start();
    press();
    advance(1.2);
    release();
    EXPECT_THAT(lines("no audio"),
                ElementsAre(MatchesRegex("no audio: held 1\\.2s, got 0\\.33s; default input MacBook Pro Microphone, .*")));
    EXPECT_EQ(bar.calls.back(), "finish nothing heard");
    EXPECT_EQ(session->core().state, State::loading());
    EXPECT_THAT(finished, IsEmpty());

    press();
    advance(0.8);
    release();
    EXPECT_THAT(lines("no audio"), IsEmpty());
    EXPECT_EQ(bar.calls.back(), "finish nothing heard");

    hardware().removeDevice(devices::builtIn.uid);
    feed.totalFrames = 5334;
    add(devices::builtIn, feed);
    hardware().setDefaultInput(devices::builtIn.uid);
    auto editor = desktop.launchApp(720, "org.gnome.TextEditor", "Text Editor");
    desktop.workspace().activate(editor.pid);
    settings->shiftSends.set(true);
    advance(0);
    press();
    advance(1.2);
    release();
    ASSERT_THAT(finished, SizeIs(1));
    const auto& request = finished[0];
    EXPECT_EQ(request.how, "hotkey");
    EXPECT_EQ(request.samples.size(), 5334u);
    EXPECT_EQ(request.appName, "Text Editor");
    EXPECT_EQ(request.bundleID, "org.gnome.TextEditor");
    EXPECT_EQ(request.pid, 720);
    EXPECT_FALSE(request.handsFree);
    EXPECT_FALSE(request.startedByWake);
    EXPECT_EQ(request.activeSendPhrase, settings->activeSendPhrase());
    EXPECT_EQ(request.micSeconds, 0.0);
    EXPECT_EQ(request.soundSeconds, 0.0);
    EXPECT_FALSE(request.shiftHeld);
    EXPECT_EQ(session->core().state, State::processing());
    EXPECT_EQ(bar.calls.back(), "processing loading model");
    EXPECT_EQ(sounds.calls.back(), "stop");
}

// Into a window whose process the desktop does not give, the dictation is named by what the
// window says of itself, so that a failed paste names more than "unknown".
TEST_F(DictationReleaseTest, AWindowOfNoKnownProcessIsNamedByItsOwnName) {
    modelIsReady = false;  // a release goes straight to the finish
    speakingMic(devices::builtIn);
    start();
    ASSERT_FALSE(desktop.workspace().frontmostApplication());
    const struct {
        std::optional<int32_t> frontApp;
        std::optional<std::string> windowName;
        const char* appName;
    } rows[] = {{std::nullopt, "XTerm", "XTerm"},
                {std::nullopt, std::nullopt, "unknown"},
                {720, "org.gnome.TextEditor", "Text Editor"}};  // a known app keeps its own name
    for (const auto& row : rows) {
        if (row.frontApp) desktop.workspace().activate(desktop.launchApp(*row.frontApp, "org.gnome.TextEditor", "Text Editor").pid);
        desktop.workspace().setFrontWindowName(row.windowName);
        finished.clear();
        session->core().state = State::idle();
        press();
        advance(1.2);
        release();
        ASSERT_THAT(finished, SizeIs(1));
        EXPECT_EQ(finished[0].appName, row.appName);
    }
}

// A long cancelled recording is offered to the keeper; its text comes back later and becomes
// the last text only while no newer dictation took that place.
TEST_F(DictationReleaseTest, AKeptCancelledRecordingComesBackLater) {
    speakingMic(devices::builtIn);
    start();
    cancelKeep.keeps = true;
    settings->keepHistory.set(false);
    for (bool newer : {false, true}) {
        press();
        advance(11.99);  // 240 buffers of 50 ms
        EXPECT_TRUE(session->release().cancelRecording("Esc"));
        EXPECT_THAT(lines("cancelled after"),
                    ElementsAre("cancelled after 12.0s of audio: kept, transcribing it; nothing pasted"));
        ASSERT_FALSE(cancelKeep.offers.empty());
        EXPECT_EQ(cancelKeep.offers.back().appName, "unknown");
        EXPECT_EQ(cancelKeep.offers.back().samples.size(), 192000u);
        if (newer) {  // a dictation delivered meanwhile
            session->core().lastText = "newer";
            ++session->core().lastTextVersion;
        }
        cancelKeep.kept("three kept  words", [] { FAIL() << "no history was wanted"; });
        EXPECT_THAT(lines("cancelled ("),
                    ElementsAre(std::string("cancelled (Esc): 3 words kept, not pasted (") +
                                (newer ? "a newer dictation is the last one" : "Paste Last Dictation") + ")"));
        EXPECT_EQ(session->core().lastText, newer ? "newer" : "three kept  words");
    }
}

// "delete that" undoes the last dictation only where it went, never in a terminal.
TEST_F(DictationReleaseTest, DeleteThat) {
    start();
    auto editor = desktop.launchApp(720, "org.gnome.TextEditor", "Text Editor");
    auto terminal = desktop.launchApp(730, "org.gnome.Terminal", "Terminal");
    delivery.lastDictation = IdleSend::Last{editor.pid, desktop.dispatcher().clock().now(), false};
    desktop.workspace().activate(terminal.pid);
    advance(0);
    session->release().applyEndAction(DictationRelease::EndAction::deleteThat, true);
    EXPECT_THAT(lines("power"), ElementsAre("power delete that: nothing deleted: another app is in front, not the "
                                            "one the last dictation went into"));

    delivery.lastDictation = IdleSend::Last{terminal.pid, desktop.dispatcher().clock().now(), false};
    session->release().applyEndAction(DictationRelease::EndAction::deleteThat, true);
    EXPECT_THAT(lines("power"), ElementsAre("power delete that: nothing undone: a terminal has no undo key (Terminal)"));
    EXPECT_TRUE(delivery.lastDictation);

    desktop.workspace().activate(editor.pid);
    advance(0);
    delivery.lastDictation = IdleSend::Last{editor.pid, desktop.dispatcher().clock().now(), false};
    session->release().applyEndAction(DictationRelease::EndAction::deleteThat, true);
    EXPECT_THAT(lines("power"), ElementsAre("power delete that: pressed Ctrl+Z in Text Editor"));
    EXPECT_FALSE(delivery.lastDictation);
}

}  // namespace
}  // namespace quendra::testing

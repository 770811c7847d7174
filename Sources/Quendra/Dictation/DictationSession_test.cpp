#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using State = DictationState;

class DictationSessionTest : public DictationFixture {};

// A press while a recording is processed changes nothing; one while a held recording runs
// before the model is ready also sounds the beep.
TEST_F(DictationSessionTest, PressesThatAreRefused) {
    speakingMic(devices::builtIn);
    start();
    press();
    advance(1.6);
    release();
    ASSERT_EQ(session->core().state, State::processing());
    newLogLines();
    press();
    EXPECT_THAT(lines("hotkey"), ElementsAre("hotkey pressed but ignored: app is processing"));
    EXPECT_EQ(desktop.application().beepCount(), 0);

    modelIsReady = false;
    session->core().state = State::idle();
    press();
    press();
    EXPECT_THAT(lines("hotkey"),
                ElementsAre("hotkey pressed but ignored: app is recording(handsFree: false), speech model not ready"));
    EXPECT_EQ(desktop.application().beepCount(), 1);
    EXPECT_EQ(session->core().state, State::recording(false));
}

// A tap starts hands-free and says how to end it; a tap within 0.5 s of that cancels, a later
// one finishes 0.3 s after it, and a second tap in those 0.3 s cancels instead.
TEST_F(DictationSessionTest, HandsFreeTapsFinishOrCancel) {
    speakingMic(devices::builtIn);
    start();
    press();
    advance(0.30);
    release();
    EXPECT_EQ(session->core().state, State::recording(true));
    EXPECT_EQ(delivery.statusNote, "Hands-free — tap Right ⌥ to finish, double-tap or Esc to cancel");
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

// A release between 0.35 and 1.5 s hears the last two seconds first: nothing said makes the
// recording hands-free, words finish it; from 1.5 s it finishes at once.
TEST_F(DictationSessionTest, AShortHoldIsHeardBeforeItIsDecided) {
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

// Too little audio shows nothing heard and names the microphone when the key was held over a
// second; a third of a second or more is handed over with what the finish needs.
TEST_F(DictationSessionTest, TooLittleAudioAndTheFinishRequest) {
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

// A press into a known browser primes its address read, only while website profiles exist.
TEST_F(DictationSessionTest, APressIntoABrowserPrimesItsAddress) {
    speakingMic(devices::builtIn);
    start();
    auto browser = desktop.launchApp(740, "firefox-esr", "Firefox");
    auto editor = desktop.launchApp(741, "org.gnome.TextEditor", "Text Editor");
    SiteProfile mail;
    mail.domain = "example.com";
    struct Case {
        int32_t front;
        bool profiles;
        std::vector<int32_t> primed;
    };
    for (const auto& c : std::vector<Case>{{browser.pid, false, {}}, {editor.pid, true, {}}, {browser.pid, true, {740}}}) {
        primed.clear();
        settings->siteProfiles.set(c.profiles ? std::vector{mail} : std::vector<SiteProfile>{});
        desktop.workspace().activate(c.front);
        advance(0);
        press();
        advance(0.5);
        session->release().cancelRecording("Esc");
        advance(0.5);
        EXPECT_EQ(primed, c.primed) << c.front << " " << c.profiles;
    }
}

// The microphone watch: the start sound once the microphone hears something, one "mic start"
// line naming its warmth and stages, and nothing for a recording that ended before.
TEST_F(DictationSessionTest, TheMicrophoneStartLine) {
    const std::string n = "[0-9]\\.[0-9][0-9]s";
    speakingMic(devices::builtIn);
    start();
    press();
    advance(1);
    EXPECT_THAT(lines("mic start"),
                ElementsAre(MatchesRegex("mic start: MacBook Pro Microphone \\(cold; Power off\\): queue " + n +
                                         ", first buffer " + n + ", first sound " + n + ", start sound " + n +
                                         " after key-down")));
    EXPECT_EQ(sounds.calls, std::vector<std::string>{"start"});
    EXPECT_THAT(notices.micStarts, ElementsAre("MacBook Pro Microphone"));
    session->release().cancelRecording("test");

    add(devices::usb);  // silence only
    settings->microphoneUID.set(devices::usb.uid);
    press();
    advance(4.9);
    EXPECT_THAT(lines("mic start"), IsEmpty());
    advance(0.2);
    EXPECT_THAT(lines("mic start"), ElementsAre(MatchesRegex(".*first sound none, start sound 5\\.0.s after "
                                                             "key-down; no sound within 5 s")));
    session->release().cancelRecording("test");

    coreaudio::MicrophoneFeed headset;
    headset.samples.assign(32000, 0.2f);
    headset.firstBufferDelay = 0.7;
    headset.firstSoundDelay = 1.2;
    add(devices::airPods, headset);
    settings->microphoneUID.set(devices::airPods.uid);
    press();
    advance(2);
    EXPECT_THAT(lines("mic start"),
                ElementsAre(MatchesRegex("mic start: AirPods Pro \\(Bluetooth, cold; Power off\\): queue " + n +
                                         ", first buffer 0\\.70s, first sound 1\\.20s, start sound 1\\.2.s after "
                                         "key-down; 0\\.50s of silence while the headset switched to its mic")));
    EXPECT_THAT(notices.micStarts.back(), "AirPods Pro (Bluetooth)");
    session->release().cancelRecording("test");

    sounds.calls.clear();
    settings->microphoneUID.set(devices::usb.uid);
    press();
    advance(1.6);
    release();
    advance(6);
    EXPECT_THAT(lines("mic start"), IsEmpty());
    EXPECT_THAT(sounds.calls, ElementsAre("stop"));
}

TEST_F(DictationSessionTest, AMicrophoneThatCannotOpenEndsTheRecordingWithItsError) {
    coreaudio::MicrophoneFeed feed;
    feed.openStatus = 2003329396;
    add(devices::usb, feed);
    settings->microphoneUID.set(devices::usb.uid);
    start();
    press();
    advance(0.1);
    EXPECT_THAT(lines("microphone failed"), ElementsAre("microphone failed to start: OSStatus 2003329396"));
    EXPECT_EQ(delivery.statusNote, "Mic error: OSStatus 2003329396");
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_THAT(bar.calls.back(), "hide");
    EXPECT_THAT(sounds.calls, IsEmpty());
}

// Spoken cancel and clear phrases act on their second consecutive live check.
TEST_F(DictationSessionTest, LiveChecksCancelAndClear) {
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

TEST_F(DictationSessionTest, TheLiveLine) {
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

// A held key never ends on the finish phrase; hands-free it does.
TEST_F(DictationSessionTest, EndPhrasesFinishOnlyHandsFree) {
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

// A long cancelled recording is offered to the keeper; its text comes back later and becomes
// the last text only while no newer dictation took that place.
TEST_F(DictationSessionTest, AKeptCancelledRecordingComesBackLater) {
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

TEST_F(DictationSessionTest, IdleCallbacks) {
    speakingMic(devices::builtIn);
    start();
    cancelKeep.noticeShown = true;
    session->release().cancelRecording("Esc");
    EXPECT_THAT(lines("cancelled"), ElementsAre("cancelled notice closed (Esc)"));

    session->release().pasteLast();
    EXPECT_THAT(lines("paste last"), ElementsAre("paste last dictation: nothing dictated yet"));
    session->core().lastText = "earlier words";
    session->release().pasteLast();
    EXPECT_THAT(pastedLast, ElementsAre("earlier words"));

    EXPECT_EQ(session->press().hotkeyStateDescription(), "idle");
    speaker.reading = true;
    EXPECT_EQ(session->press().hotkeyStateDescription(), "idle, reading");
    press();  // stops the reading, records nothing
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(speaker.stops, 1);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: stopped (hotkey)"));

    press();  // another key typed while the dictation key is held: the recording goes quietly
    advance(0.5);
    session->press().hotkeyCancelled();
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(recorder.state().sampleCount, 0u);
    EXPECT_THAT(lines("recording cancelled"), ::testing::IsEmpty());
    EXPECT_THAT(cancelKeep.offers, ::testing::IsEmpty());
}

// The bar shows the target app's icon from the workspace, and none for an app without one.
TEST_F(DictationSessionTest, TheRecordingBarGetsTheTargetAppsIcon) {
    speakingMic(devices::builtIn);
    start();
    const appkit::Image editorIcon{"", 1, 1, {10, 20, 30, 255}, false, ""};
    desktop.workspace().setIcon("org.gnome.TextEditor", editorIcon);
    auto editor = desktop.launchApp(720, "org.gnome.TextEditor", "Text Editor");
    auto terminal = desktop.launchApp(730, "org.gnome.Terminal", "Terminal");
    struct Case {
        int32_t pid;
        std::optional<appkit::Image> icon;
    };
    for (const Case& c : {Case{editor.pid, editorIcon}, Case{terminal.pid, std::nullopt}}) {
        desktop.workspace().activate(c.pid);
        advance(0);
        press();
        EXPECT_THAT(bar.calls.back(), ::testing::StartsWith("recording " + desktop.model().app(c.pid)->info.localizedName.value_or("?")));
        EXPECT_EQ(bar.appIcon, c.icon);
        session->release().cancelRecording("Esc");
        advance(1);
    }
}

// "delete that" undoes the last dictation only where it went, never in a terminal.
TEST_F(DictationSessionTest, DeleteThat) {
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
    EXPECT_THAT(lines("power"), ElementsAre("power delete that: pressed ⌘Z in Text Editor"));
    EXPECT_FALSE(delivery.lastDictation);
}

// The refresh: a finished dictation asks the notices to look after 2 s, the first ready
// state of an onboarded user after 4 s; the busy flag follows the state.
TEST_F(DictationSessionTest, TheRefreshAroundADictation) {
    speakingMic(devices::builtIn);
    settings->onboarded.set(true);
    modelIsReady = false;
    start();
    modelIsReady = true;
    session->core().setModelReady(true);
    EXPECT_THAT(notices.looks, ElementsAre(4.0));
    press();
    EXPECT_TRUE(DictationCore::dictationBusy());
    EXPECT_EQ(bar.calls.back(), "recording - ⌥ live");
    session->release().cancelRecording("Esc");
    EXPECT_FALSE(DictationCore::dictationBusy());
    EXPECT_THAT(notices.looks, ElementsAre(4.0, 2.0));
    EXPECT_EQ(bar.calls.back(), "hide");
}

}  // namespace
}  // namespace quendra::testing

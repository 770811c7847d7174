#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DictationPressTest : public DictationFixture {
protected:
    using State = DictationState;
};

// A press while a recording is processed ends its finish; one that finds none to end changes
// nothing; one while a held recording runs before the model is ready also sounds the beep.
TEST_F(DictationPressTest, PressesThatAreRefused) {
    speakingMic(devices::builtIn);
    start();
    bool ended = false;
    session->press().hooks.endFinishOnStop = [&] { return ended; };
    press();
    advance(1.6);
    release();
    ASSERT_EQ(session->core().state, State::processing());
    newLogLines();
    press();
    EXPECT_THAT(lines("hotkey"), ElementsAre("hotkey pressed but ignored: app is processing"));
    EXPECT_EQ(desktop.application().beepCount(), 0);
    ended = true;
    press();
    EXPECT_THAT(lines("hotkey"), ElementsAre("hotkey pressed: the finish is ended, not typed"));

    modelIsReady = false;
    session->core().state = State::idle();
    press();
    press();
    EXPECT_THAT(lines("hotkey"),
                ElementsAre("hotkey pressed but ignored: app is recording(handsFree: false), speech model not ready"));
    EXPECT_EQ(desktop.application().beepCount(), 1);
    EXPECT_EQ(session->core().state, State::recording(false));
}

// A press into a known browser primes its address read, only while website profiles exist.
TEST_F(DictationPressTest, APressIntoABrowserPrimesItsAddress) {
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

TEST_F(DictationPressTest, IdleCallbacks) {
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

}  // namespace
}  // namespace quendra::testing

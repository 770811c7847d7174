// The delegate's dictation session driven by links: a started dictation goes hands-free, its
// microphone start reports the link's start gap, and a stop finishes it as "link"; and the
// wake listener the delegate makes with the session.
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/LinkRouter.hpp"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <thread>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

class DelegateDictationTest : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        made = std::make_unique<AppDelegate>(*settings, desktop.dispatcher().mainLoop(), desktop.languages());
    }
    foundation::MemoryProcessTable processes;
    std::unique_ptr<AppDelegate> made;  // made once the settings are
    AppDelegate& delegate() { return *made; }
};

TEST_F(DelegateDictationTest, BeforeTheSessionExistsTheDictationIsLoading) {
    EXPECT_EQ(delegate().state(), DictationState::loading());
    delegate().hotkeyPressed();
    delegate().finishRecording("link");
    EXPECT_EQ(delegate().state(), DictationState::loading());
    EXPECT_FALSE(delegate().targetApp());
}

TEST_F(DelegateDictationTest, ALinkStartsAndStopsAHandsFreeDictation) {
    speakingMic(devices::builtIn);
    delegate().startDictation(ground(), connecting());
    delegate().dictation()->core().setModelReady(true);
    LinkRouter router{{desktop.workspace(), desktop.application(), processes, desktop.dispatcher().clock(),
                       desktop.dispatcher().mainLoop(), desktop::MemoryDesktop::ownPid, [] { return false; }},
                      *settings, delegate(), delegate()};
    newLogLines();
    router.handleLinks({"quendra://start"}, std::nullopt);
    EXPECT_EQ(delegate().state(), DictationState::recording(true));
    advance(0.5);
    EXPECT_THAT(lines("link: start gap"),
                ElementsAre("link: start gap 0ms (link received to recording; microphone opened in 0ms)"));
    router.handleLinks({"quendra://stop"}, std::nullopt);
    ASSERT_THAT(finished, SizeIs(1));
    EXPECT_EQ(finished[0].how, "link");
    EXPECT_TRUE(finished[0].handsFree);
    EXPECT_EQ(delegate().state(), DictationState::processing());
}

// The session shares the delegate's wake listener, which follows wake listening once the launch
// asked it to: without a wake microphone it only says it is paused. Before setup is finished it
// listens only while the setup window is open.
TEST_F(DelegateDictationTest, TheWakeListenerFollowsWakeListening) {
    settings->listenTest.set(false);
    delegate().startDictation(ground(), connecting());
    ASSERT_TRUE(delegate().listener());
    EXPECT_EQ(delegate().dictation()->wake().listener(), delegate().listener());
    delegate().followListening();
    EXPECT_FALSE(delegate().listener()->isRunning());
    const std::string paused =
        "listen test: paused: no microphone the wake word can use (lid closed, headphones kept off, or none connected)";
    newLogLines();
    settings->listenTest.set(true);  // neither onboarded nor in setup: not asked to listen
    advance(0);
    EXPECT_TRUE(lines("listen test: paused").empty());
    settings->setupOpen.set(true);
    advance(0);
    EXPECT_THAT(lines("listen test: paused"), ElementsAre(paused));
    settings->setupOpen.set(false);
    settings->onboarded.set(true);
    advance(0);
    EXPECT_FALSE(delegate().listener()->isRunning());
    EXPECT_THAT(lines("listen test: paused"), ElementsAre(paused));
}

// A voice detector that cannot load switches the wake word off: the menu says why until the
// listener starts again, the bar says so at the first failure only, and the listener is tried
// again 15 s on, then 30 s; Try Download Again starts the count afresh at once.
TEST_F(DelegateDictationTest, AVoiceDetectorThatFailsToLoadIsTriedAgainLater) {
    speakingMic(devices::builtIn);
    settings->onboarded.set(true);
    settings->listenTest.set(true);
    std::atomic<int> loads = 0;
    delegate().useVoiceDetectorLoader([&loads](std::string&) -> Listener::Detector {
        ++loads;
        throw std::runtime_error("no detector here");
    });
    std::vector<std::string> problems, notices;
    delegate().reportVoiceDetector({[&](std::optional<std::string> text) { problems.push_back(text.value_or("none")); },
                                    [&](const std::string& text) { notices.push_back(text); }});
    delegate().startDictation(ground(), connecting());
    newLogLines();
    // The detector loads on the listener's own thread; its failure comes back on the main loop.
    const auto failures = [&](size_t count) {
        std::vector<std::string> found;
        for (int tries = 0; tries < 500 && found.size() < count; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            advance(0);
            for (auto& line : lines("wake word off")) found.push_back(line);
        }
        return found;
    };
    delegate().followListening();
    EXPECT_THAT(failures(1), ElementsAre("wake word off: voice detector didn't load (attempt 1); trying again in 15s"));
    EXPECT_FALSE(delegate().listener()->isRunning());
    const std::string off = "Wake word off: the voice detector didn't download";
    EXPECT_THAT(problems, ElementsAre("none", off));
    EXPECT_THAT(notices, ElementsAre("Wake word off: its voice detector didn't download. Try again from the tray."));

    advance(14);
    EXPECT_EQ(loads, 1);
    advance(1);
    EXPECT_THAT(failures(1), ElementsAre("wake word off: voice detector didn't load (attempt 2); trying again in 30s"));
    EXPECT_EQ(loads, 2);
    EXPECT_THAT(notices, SizeIs(1));  // the bar told once
    EXPECT_THAT(problems, ElementsAre("none", off, "none", off));

    delegate().retryVoiceDetector();
    EXPECT_THAT(failures(1), ElementsAre("wake word off: voice detector didn't load (attempt 1); trying again in 15s"));
    advance(15);
    EXPECT_THAT(failures(1), ElementsAre("wake word off: voice detector didn't load (attempt 2); trying again in 30s"));
    EXPECT_EQ(loads, 4);
}

// The listener's read phrase reaches the session: a read, or the answer that reading is off; so
// does its stop phrase while something is read.
TEST_F(DelegateDictationTest, TheListenersReadPhrasesReachTheSession) {
    delegate().startDictation(ground(), connecting());
    delegate().dictation()->core().setModelReady(true);
    newLogLines();
    ASSERT_TRUE(delegate().listener()->onRead && delegate().listener()->onReadOff);
    delegate().listener()->onRead();
    EXPECT_THAT(lines("wake: read phrase"), ElementsAre("wake: read phrase, reading aloud"));
    advance(1);
    EXPECT_THAT(lines("read aloud: nothing to read"), SizeIs(1));
    delegate().listener()->onReadOff();
    EXPECT_THAT(lines("read command heard"), ElementsAre("read command heard but Power Read is off: said so"));

    // The read-off message is being said: a stop phrase heard now stops it.
    ASSERT_TRUE(delegate().listener()->onHeardWhileReading);
    delegate().listener()->onHeardWhileReading("Power stop.");
    EXPECT_THAT(lines("read aloud: stopped"), ElementsAre("read aloud: stopped (voice)"));
}

}  // namespace
}  // namespace quendra::testing

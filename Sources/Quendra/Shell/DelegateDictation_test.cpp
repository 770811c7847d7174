// The delegate's dictation session driven by links: a started dictation goes hands-free, its
// microphone start reports the link's start gap, and a stop finishes it as "link"; and the
// wake listener the delegate makes with the session.
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/LinkRouter.hpp"

#include <gmock/gmock.h>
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
    delegate().startDictation(services());
    delegate().dictation()->setModelReady(true);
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
    delegate().startDictation(services());
    ASSERT_TRUE(delegate().listener());
    EXPECT_EQ(delegate().dictation()->services().listener, delegate().listener());
    delegate().followListening();
    EXPECT_FALSE(delegate().listener()->isRunning());
    const std::string paused =
        "listen test: paused: no microphone Power can use (lid closed, headphones kept off, or none connected)";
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

}  // namespace
}  // namespace quendra::testing

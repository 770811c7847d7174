#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;

class DictationRefreshTest : public DictationFixture {
protected:
    using State = DictationState;
};

// The bar shows the target app's icon from the workspace, and none for an app without one.
TEST_F(DictationRefreshTest, TheRecordingBarGetsTheTargetAppsIcon) {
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

// The bar's microphone line names the microphone that records: where the order gives none (the
// laptop's lid is closed on its built-in microphone), the desktop's default input the recorder
// took; "nothing in your order" only where no microphone is there at all.
TEST_F(DictationRefreshTest, TheMicrophoneLineNamesTheMicrophoneThatRecords) {
    settings->showOverlay.set(true);
    settings->showMicOnBar.set(true);
    hardware().setLidClosed(true);
    const struct {
        std::optional<coreaudio::AudioDevice> device;
        const char* line;
    } rows[] = {
        {devices::builtIn, "MacBook Pro Microphone · first connected in your order"},
        {std::nullopt, "System default mic · nothing in your order is connected"},
    };
    for (const auto& row : rows) {
        if (row.device) {
            add(*row.device);
            hardware().setDefaultInput(row.device->uid);
        }
        start();
        EXPECT_EQ(router->dictation(), std::nullopt);
        press();
        EXPECT_EQ(bar.micLine, row.line);
        session->release().cancelRecording("Esc");
        if (row.device) hardware().removeDevice(row.device->uid);
        advance(1);
    }
}

// The refresh: a finished dictation asks the notices to look after 2 s, the first ready
// state of an onboarded user after 4 s; the busy flag follows the state.
TEST_F(DictationRefreshTest, TheRefreshAroundADictation) {
    speakingMic(devices::builtIn);
    settings->onboarded.set(true);
    modelIsReady = false;
    start();
    modelIsReady = true;
    session->core().setModelReady(true);
    EXPECT_THAT(notices.looks, ElementsAre(4.0));
    press();
    EXPECT_TRUE(DictationCore::dictationBusy());
    EXPECT_EQ(bar.calls.back(), "recording - Right Alt live");  // the key with its side
    session->release().cancelRecording("Esc");
    EXPECT_FALSE(DictationCore::dictationBusy());
    EXPECT_THAT(notices.looks, ElementsAre(4.0, 2.0));
    EXPECT_EQ(bar.calls.back(), "hide");
}

}  // namespace
}  // namespace quendra::testing

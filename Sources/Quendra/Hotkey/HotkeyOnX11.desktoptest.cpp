// The dictation key's monitor on the session's own keyboard under X11: a held Right Alt (Right
// Alt) is one press and one release however fast the keys repeat and with NumLock on, and the
// listening chord Control-Option-W is heard while it still reaches the focused terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/Foundation/ProcessTable.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/Hotkey/Hotkey.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;
using x11desktop::testing::runTool;

class HotkeyOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DESKTOP();
        services = std::make_unique<qtdesktop::LinuxDesktopServices>(qtdesktop::chooseLinuxDesktopServices());
        ASSERT_EQ(services->description.rfind("X11 ", 0), 0u) << services->description;
        hotkey = std::make_unique<Hotkey>(
            Hotkey::Desktop{*services->keyboard, *services->workspace, foundation::SystemProcessTable::shared(),
                            int32_t(::getpid())},
            HotkeyChoice::rightOption(), false, [this] { ++presses; }, [this] { ++releases; }, [this] { ++cancels; });
        hotkey->onToggleListening = [this] { ++toggles; };
        hotkey->start();
    }
    void TearDown() override {
        if (!hotkey) return;
        runTool("xset", {"r", "rate", "660", "25"});  // the server's defaults
        if (numLockOn) runTool("xdotool", {"key", "Num_Lock"});
    }
    std::unique_ptr<qtdesktop::LinuxDesktopServices> services;
    std::unique_ptr<Hotkey> hotkey;
    int presses = 0, releases = 0, cancels = 0, toggles = 0;
    bool numLockOn = false;
};

TEST_F(HotkeyOnX11, AHeldRightAltIsOnePressAndOneReleaseWithFastRepeatAndNumLockOn) {
    runTool("xset", {"r", "rate", "200", "30"});
    runTool("xdotool", {"key", "Num_Lock"});
    numLockOn = true;
    runTool("xdotool", {"keydown", "Alt_R", "sleep", "2", "keyup", "Alt_R"});
    ASSERT_TRUE(waitUntil([&] { return releases > 0; }));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(cancels, 0);
}

TEST_F(HotkeyOnX11, TheListeningChordIsHeardAndStillReachesTheFocusedTerminal) {
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    runTool("xdotool", {"keydown", "Control_L", "keydown", "Alt_L", "key", "w", "keyup", "Alt_L", "keyup", "Control_L"});
    ASSERT_TRUE(waitUntil([&] { return toggles > 0; }));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(presses, 0);
    // Ctrl+W is 0x17; xterm sends Alt as the eighth bit, U+0097 in its UTF-8.
    ASSERT_TRUE(waitUntil([&] { return !terminal.received().empty(); }));
    EXPECT_EQ(terminal.received(), "\xc2\x97");
}

}  // namespace
}  // namespace quendra

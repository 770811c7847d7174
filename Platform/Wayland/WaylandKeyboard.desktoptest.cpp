// Key posting through the virtual keyboard on headless sway into a Wayland terminal, and
// weston, which has no virtual keyboard.
#include <gtest/gtest.h>

#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

namespace Flag = appkit::ModifierFlag;

TEST(WaylandKeyboardOnCompositors, TheTerminalGetsThePasteChordAndEveryOtherChordOfTheTable) {
    SKIP_WITHOUT_SWAY();
    auto services = makeWaylandDesktopServices(testing::swayDisplay());
    ASSERT_TRUE(services.keyboard && services.pasteboard && services.toplevels) << services.problem;
    ASSERT_TRUE(services.keyboard->canPostEvents());
    ASSERT_TRUE(services.pasteboard->setString("pasted by the chord"));
    testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(qtdesktop::testing::waitUntil([&] {
        auto front = services.toplevels->activated();
        return front && front->appId == "foot";
    }));

    // Command-V is Ctrl+Shift+V in a terminal; Return stays Return; Command-Z has no chord there.
    EXPECT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, Flag::command));
    EXPECT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, false, Flag::command));
    EXPECT_TRUE(terminal.waitForReceived("pasted by the chord"));
    EXPECT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::returnKey, true, 0));
    EXPECT_TRUE(terminal.waitForReceived("pasted by the chord\r"));
    EXPECT_FALSE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::z, true, Flag::command));
    EXPECT_EQ(terminal.received(), "pasted by the chord\r");
}

TEST(WaylandKeyboardOnCompositors, WithoutAVirtualKeyboardNothingIsPostedAndThereIsNoPasteboard) {
    SKIP_WITHOUT_WESTON();
    auto services = makeWaylandDesktopServices(testing::westonDisplay());
    ASSERT_TRUE(services.keyboard) << services.problem;
    EXPECT_FALSE(services.keyboard->canPostEvents());
    EXPECT_FALSE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, Flag::command));
    EXPECT_FALSE(services.pasteboard);
    EXPECT_FALSE(services.toplevels);
}

}  // namespace
}  // namespace waylanddesktop

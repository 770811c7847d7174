// The choice of the session's desktop services in a Wayland session, against the real
// compositors: sway offers every protocol the backends use, weston none of them.
#include <gtest/gtest.h>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Qt/LinuxDesktopServices.hpp"
#include "Platform/Wayland/WaylandKeyboard.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::chooseLinuxDesktopServices;
using qtdesktop::LinuxDesktopServices;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LinuxDesktopServicesOnWayland, SwayGivesTheWaylandKeyboardAndClipboardAndNoFrontApp) {
    SKIP_WITHOUT_SWAY();
    std::vector<std::string> reports;
    const LinuxDesktopServices services = chooseLinuxDesktopServices(
        {"", testing::swayDisplay(), "wayland"}, [&](const std::string& line) { reports.push_back(line); });
    EXPECT_TRUE(services.description.starts_with("desktop probe: Wayland " + testing::swayDisplay() + " found "))
        << services.description;
    for (const char* part : {"posting: virtual keyboard", "clipboard: data-control (wlr)", "; accessibility: AT-SPI"})
        EXPECT_TRUE(contains(services.description, part)) << part << " not in: " << services.description;
    // An assertion that stops the test, because the next line uses the keyboard.
    ASSERT_NE(dynamic_cast<WaylandKeyboard*>(services.keyboard.get()), nullptr);
    EXPECT_TRUE(services.keyboard->canPostEvents());
    EXPECT_NE(dynamic_cast<WaylandPasteboard*>(services.pasteboard.get()), nullptr);
    EXPECT_FALSE(services.workspace->frontmostApplication());  // the compositor tells no process ids
    // Compared by address: the services must hand out the process's one accessibility object, not
    // another of the same kind.
    EXPECT_EQ(services.accessibility.get(), &accessibility::systemAccessibility());
    EXPECT_FALSE(services.shortcut);  // no portal on the bus: the links stand in
}

// Choosing the services may find the portal and build the shortcut, but starting it is left to the
// caller, who has the handlers to give it.
TEST(LinuxDesktopServicesOnWayland, ThePortalsShortcutIsHandedOutNotStarted) {
    SKIP_WITHOUT_SWAY();
    // Made before the services are chosen, so that the portal is already on the bus when the
    // choice looks for it.
    testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    const LinuxDesktopServices services = chooseLinuxDesktopServices({"", testing::swayDisplay(), "wayland"});
    EXPECT_TRUE(contains(services.description, "keys: ")) << services.description;
    ASSERT_TRUE(services.shortcut) << services.description;
    // Without a start there is no session and no listed shortcut, so it reads as not pressed and
    // its trigger text is empty.
    EXPECT_FALSE(services.shortcut->isPressed());
    EXPECT_EQ(services.shortcut->trigger(), "");
}

// The fallback case: a keyboard object is still handed out, so callers need no null check, but it
// reports that it cannot post. The pasteboard is then of another type than the Wayland one.
TEST(LinuxDesktopServicesOnWayland, WestonPostsNothingAndKeepsTheClipboardInThisProcess) {
    SKIP_WITHOUT_WESTON();
    const LinuxDesktopServices services = chooseLinuxDesktopServices({"", testing::westonDisplay(), "wayland"});
    EXPECT_TRUE(contains(services.description, "found none; missing virtual-keyboard, data-control")) << services.description;
    ASSERT_NE(dynamic_cast<WaylandKeyboard*>(services.keyboard.get()), nullptr);
    EXPECT_FALSE(services.keyboard->canPostEvents());
    // A refused post is told by the return value, so the caller can notice that the key went
    // nowhere.
    EXPECT_FALSE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    EXPECT_EQ(dynamic_cast<WaylandPasteboard*>(services.pasteboard.get()), nullptr);
    // Writing and reading back through the same object shows that the fallback keeps the text,
    // with no clipboard protocol to carry it.
    EXPECT_TRUE(services.pasteboard->setString("kept in this process"));
    EXPECT_EQ(services.pasteboard->string(), "kept in this process");
}

}  // namespace
}  // namespace waylanddesktop

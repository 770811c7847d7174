/*
 * Checks how the session type is derived from three environment values and which backends follow
 * from it. The first test feeds linuxSession() a table of values; the other two pass such values
 * to chooseLinuxDesktopServices() and look at the description, the classes behind the pointers and
 * their behaviour. Only the X11 test needs a display.
 */
#include "Platform/Linux/LinuxDesktopServices.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/X11Keyboard.hpp"
#include "Platform/X11/X11Pasteboard.hpp"
#include "Platform/X11/X11Workspace.hpp"

namespace qtdesktop {
namespace {

// The table fixes the precedence: a Wayland display wins even when DISPLAY is set, and the type
// "wayland" beside DISPLAY is enough by itself. A type without any display is not: {"", "", "x11"}
// gives none.
TEST(LinuxDesktopServices, TheSessionTypeComesFromItsVariables) {
    struct Case {
        SessionEnvironment environment;
        LinuxSession session;
    };
    const Case cases[] = {
        {{":0", "", ""}, LinuxSession::x11},
        {{":0", "", "x11"}, LinuxSession::x11},
        {{":0", "", "tty"}, LinuxSession::x11},  // ssh -X, say
        {{":0", "wayland-0", "wayland"}, LinuxSession::wayland},  // the display is XWayland's
        {{":0", "wayland-0", ""}, LinuxSession::wayland},
        {{":0", "", "wayland"}, LinuxSession::wayland},
        {{"", "wayland-0", ""}, LinuxSession::wayland},
        {{"", "", "x11"}, LinuxSession::none},
        {{"", "", ""}, LinuxSession::none},
    };
    // The message prints all three inputs, since a failing row could not be told from the others
    // otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(linuxSession(c.environment), c.session)
            << "DISPLAY=" << c.environment.display << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
            << " XDG_SESSION_TYPE=" << c.environment.sessionType;
}

TEST(LinuxDesktopServices, AnX11SessionGetsTheX11Backends) {
    SKIP_WITHOUT_DESKTOP();
    const LinuxDesktopServices services = chooseLinuxDesktopServices({":99", "", "x11"});
    // Compares the full text, unlike the prefix checks further down, because nothing in it varies
    // between machines.
    EXPECT_EQ(services.description, "X11 (keys, key posting, front app, clipboard); accessibility: AT-SPI");
    EXPECT_NE(dynamic_cast<x11desktop::X11Keyboard*>(services.keyboard.get()), nullptr);
    EXPECT_NE(dynamic_cast<x11desktop::X11Workspace*>(services.workspace.get()), nullptr);
    EXPECT_NE(dynamic_cast<x11desktop::X11Pasteboard*>(services.pasteboard.get()), nullptr);
    // Asked of the real X server, so it also shows that the keyboard backend connected.
    EXPECT_TRUE(services.keyboard->canPostEvents());
    EXPECT_EQ(services.accessibility.get(), &accessibility::systemAccessibility());
    EXPECT_FALSE(services.shortcut);  // the key monitors see the dictation key themselves
}

// Covers two ways to end up without a desktop: no session at all, and a Wayland session whose
// compositor can't be reached. In the second, DISPLAY is set too, yet the X11 backends must not be
// used instead.
TEST(LinuxDesktopServices, ElsewhereTheInMemoryOnesStandInAndPostNothing) {
    struct Case {
        SessionEnvironment environment;
        std::string descriptionStart;
    };
    // The private runtime folder of the tests has no compositor's socket.
    const Case cases[] = {
        {{"", "", ""}, "in-memory (no graphical session); accessibility: none"},
        {{":0", "wayland-0", "wayland"}, "in-memory (no Wayland compositor: "},
    };
    for (const Case& c : cases) {
        const LinuxDesktopServices services = chooseLinuxDesktopServices(c.environment);
        // Only the start is compared, because the reason that follows "no Wayland compositor: " is
        // left open. The fixed ending is checked on the next line.
        EXPECT_EQ(services.description.substr(0, c.descriptionStart.size()), c.descriptionStart) << services.description;
        EXPECT_TRUE(services.description.ends_with("; accessibility: none")) << services.description;
        EXPECT_FALSE(services.shortcut);
        EXPECT_FALSE(services.keyboard->canPostEvents());
        EXPECT_FALSE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
        EXPECT_FALSE(services.workspace->frontmostApplication());
        EXPECT_FALSE(services.accessibility->isProcessTrusted(false));
        EXPECT_TRUE(services.pasteboard->setString("kept in this process"));
        EXPECT_EQ(services.pasteboard->string(), "kept in this process");
    }
}

}  // namespace
}  // namespace qtdesktop

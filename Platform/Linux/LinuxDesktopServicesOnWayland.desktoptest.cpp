// The choice of the session's desktop services in a Wayland session, against the real
// compositors: sway offers every protocol the backends use (its window list tells the front app),
// weston none of them.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Wayland/LayerShellPanels.hpp"
#include "Platform/Wayland/WaylandKeyboard.hpp"
#include "Platform/Wayland/SessionProbe.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"
#include "Platform/Wayland/WaylandWorkspace.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::chooseLinuxDesktopServices;
using qtdesktop::LinuxDesktopServices;

// Plain substring search, so the checks on the description below don't depend on the text around
// each part.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the choice with a real window open on sway and checks two things side by side: what the
// description says and which concrete class stands behind each service pointer. The dynamic casts
// matter because a right description could still come with the wrong backend.
TEST(LinuxDesktopServicesOnWayland, SwayGivesTheWaylandKeyboardClipboardAndFrontApp) {
    SKIP_WITHOUT_SWAY();
    // The terminal has to be up before the front app is asked for, since its pid and its
    // identifier "foot" are what the workspace must report. Declared first, it also outlives the
    // services.
    testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    std::vector<std::string> reports;
    // The callback writes into `reports` by reference, so the vector is declared before the
    // services and destroyed after them.
    const LinuxDesktopServices services = chooseLinuxDesktopServices(
        {"", testing::swayDisplay(), "wayland"}, [&](const std::string& line) { reports.push_back(line); });
    EXPECT_TRUE(services.description.starts_with("desktop probe: Wayland " + testing::swayDisplay() + " found "))
        << services.description;
    for (const char* part : {"posting: virtual keyboard", "clipboard: data-control (wlr)",
                             "front app: foreign-toplevel; accessibility: AT-SPI"})
        EXPECT_TRUE(contains(services.description, part)) << part << " not in: " << services.description;
    // An assertion that ends the test, not an expectation, because the next line calls through the
    // pointer. The workspace and `front` below are handled the same way before they are used.
    ASSERT_NE(dynamic_cast<WaylandKeyboard*>(services.keyboard.get()), nullptr);
    EXPECT_TRUE(services.keyboard->canPostEvents());
    EXPECT_NE(dynamic_cast<WaylandPasteboard*>(services.pasteboard.get()), nullptr);
    ASSERT_NE(dynamic_cast<WaylandWorkspace*>(services.workspace.get()), nullptr);
    const auto front = services.workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, terminal.pid());
    EXPECT_EQ(front->bundleIdentifier, "foot");
    // Compares addresses: the services must hand out the process-wide accessibility object itself,
    // not another one that behaves alike.
    EXPECT_EQ(services.accessibility.get(), &accessibility::systemAccessibility());
    EXPECT_FALSE(services.shortcut);  // no portal on the bus: the links stand in
    EXPECT_TRUE(contains(services.description, "bar: layer-shell overlay,")) << services.description;
    EXPECT_NE(dynamic_cast<LayerShellPanels*>(services.floatingPanels.get()), nullptr);
}

// With a portal on the bus the choice must return a shortcut object, yet one nobody has started:
// it is not pressed and its trigger text is still empty.
TEST(LinuxDesktopServicesOnWayland, ThePortalsShortcutIsHandedOutNotStarted) {
    SKIP_WITHOUT_SWAY();
    // The portal must be on the bus before the services are chosen; the first test, which starts
    // none, gets no shortcut. It is declared first so that it also goes last.
    testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    const LinuxDesktopServices services = chooseLinuxDesktopServices({"", testing::swayDisplay(), "wayland"});
    EXPECT_TRUE(contains(services.description, "keys: ")) << services.description;
    ASSERT_TRUE(services.shortcut) << services.description;
    EXPECT_FALSE(services.shortcut->isPressed());
    EXPECT_EQ(services.shortcut->trigger(), "");
}

// The opposite case to sway: the Wayland classes for keyboard and workspace are still chosen, but
// the keyboard refuses to post and the front app is asked of the accessibility bus. Only the
// clipboard changes class.
TEST(LinuxDesktopServicesOnWayland, WestonPostsNothingKeepsTheClipboardInThisProcessAndAsksAccessibility) {
    SKIP_WITHOUT_WESTON();
    const LinuxDesktopServices services = chooseLinuxDesktopServices({"", testing::westonDisplay(), "wayland"});
    EXPECT_TRUE(contains(services.description, "found none; missing virtual-keyboard, data-control")) << services.description;
    EXPECT_TRUE(contains(services.description, "front app: AT-SPI active window")) << services.description;
    // The class is the same as on sway although no window list is offered, so the description
    // checked above is what tells the two sources of the front app apart.
    ASSERT_NE(dynamic_cast<WaylandWorkspace*>(services.workspace.get()), nullptr);
    EXPECT_FALSE(services.workspace->frontmostApplication()) << "no application on the accessibility bus is active";
    ASSERT_NE(dynamic_cast<WaylandKeyboard*>(services.keyboard.get()), nullptr);
    EXPECT_FALSE(services.keyboard->canPostEvents());
    // Posting must fail with a plain false as well, so a caller that skipped canPostEvents() still
    // learns that no key went out.
    EXPECT_FALSE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    // The null cast shows that another class stands in. The pointer itself must still be set, as
    // the next two lines write a string and read it back through the common interface.
    EXPECT_EQ(dynamic_cast<WaylandPasteboard*>(services.pasteboard.get()), nullptr);
    EXPECT_TRUE(services.pasteboard->setString("kept in this process"));
    EXPECT_EQ(services.pasteboard->string(), "kept in this process");
    // No layer-shell: the bar is Qt's own window on XWayland (here on the tests' X server), and
    // none at all as a plain Wayland window, which would take the focus.
    const bool qtOnX11 = QGuiApplication::platformName() == "xcb";
    // The expected text depends on the platform Qt chose for this test process, not on weston, so
    // both outcomes are accepted, each with its own wording.
    EXPECT_TRUE(contains(services.description, qtOnX11 ? "bar: XWayland window (Qt runs on XWayland)"
                                                       : "bar: none shown (a window would take the keyboard focus"))
        << services.description;
    EXPECT_TRUE(contains(services.description, "clipboard: this process only")) << services.description;
    EXPECT_FALSE(contains(services.description, "bar windows")) << services.description;
    // The panels are null exactly when Qt runs on xcb, where Qt's own window serves as the bar. On
    // any other Qt platform an object must be there, matching "bar: none shown" above.
    EXPECT_EQ(services.floatingPanels != nullptr, !qtOnX11);
}

// Makes the same choice twice, first without and then with the option, so that any mention of
// evdev can come only from opting in.
TEST(LinuxDesktopServicesOnWayland, EvdevKeysAreReadOnlyForAUserWhoOptedIn) {
    SKIP_WITHOUT_SWAY();
    std::vector<std::string> reports;
    auto record = [&](const std::string& line) { reports.push_back(line); };
    const LinuxDesktopServices notAsked = chooseLinuxDesktopServices({"", testing::swayDisplay(), "wayland"}, record);
    EXPECT_FALSE(contains(notAsked.description, "evdev")) << notAsked.description;
    // Has to stand before the second choice, because both share one recorder: it shows that a user
    // who didn't ask hears nothing about evdev.
    EXPECT_TRUE(reports.empty());

    const LinuxDesktopServices optedIn =
        chooseLinuxDesktopServices({"", testing::swayDisplay(), "wayland"}, record, {.evdevKeys = true});
    // Whether the user is in the input group depends on the machine, so the test asks and checks
    // the branch that applies.
    if (processIsInInputGroup()) {
        EXPECT_TRUE(contains(optedIn.description, "evdev opted in, input group yes")) << optedIn.description;
    } else {
        EXPECT_TRUE(contains(optedIn.description, "evdev opted in, input group no")) << optedIn.description;
        // Compares the whole list, so there must be exactly one report. That works because the
        // list was still empty after the first choice.
        EXPECT_EQ(reports, std::vector<std::string>{"hotkey: no evdev keys: " + notInInputGroupMessage()});
    }
}

}  // namespace
}  // namespace waylanddesktop

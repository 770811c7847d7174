#include "Platform/X11/X11Workspace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

namespace x11desktop {
namespace {

using qtdesktop::testing::waitUntil;
using testing::LoggingTerminal;
using testing::runTool;

class X11WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_DESKTOP(); }
    void TearDown() override {
        if (qtdesktop::testing::haveDesktop()) runTool("xprop", {"-root", "-remove", "_NET_ACTIVE_WINDOW"});
    }
    // Stands in for a window manager announcing the active window.
    static void announceActive(const LoggingTerminal& terminal) {
        runTool("xprop", {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW",
                          QString::number(terminal.window())});
    }
    // Adds the process of each application the workspace announces as activated to `activated`
    // while the returned token lives.
    static auto recordActivations(X11Workspace& workspace, std::vector<int32_t>& activated) {
        return workspace.notificationCenter().addObserver(
            appkit::workspaceDidActivateApplicationNotification, [&activated](const foundation::Notification& note) {
                activated.push_back(
                    std::any_cast<appkit::RunningApplication>(note.userInfo.at(appkit::workspaceApplicationKey))
                        .processIdentifier);
            });
    }
};

TEST_F(X11WorkspaceTest, TheFocusedTerminalIsInFrontWithItsProcessClassAndDesktopFile) {
    X11Workspace workspace;
    LoggingTerminal first, second;
    ASSERT_TRUE(first.started() && second.started());
    first.focus();
    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, first.pid());
    // Debian's xterm desktop file names the class XTerm.
    EXPECT_EQ(front->bundleIdentifier, "debian-xterm");
    EXPECT_EQ(front->localizedName, "xterm");
    auto running = workspace.runningApplications();
    for (int pid : {first.pid(), second.pid()})
        EXPECT_EQ(std::count_if(running.begin(), running.end(),
                                [&](const appkit::RunningApplication& app) { return app.processIdentifier == pid; }),
                  1)
            << pid;
}

// A window that gives no process (a remote client, a sandboxed one) is no application, but
// messages still name it: by its class, else by its title.
TEST_F(X11WorkspaceTest, AWindowWithoutAProcessIsNamedByItsClassElseItsTitle) {
    X11Workspace workspace;
    LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    const QString window = QString::number(terminal.window());
    runTool("xprop", {"-id", window, "-remove", "_NET_WM_PID"});
    announceActive(terminal);
    EXPECT_FALSE(workspace.frontmostApplication());
    EXPECT_EQ(workspace.frontWindowName(), "XTerm");
    runTool("xprop", {"-id", window, "-remove", "WM_CLASS"});
    runTool("xprop", {"-id", window, "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME", "Notes \u00B7 draft"});
    EXPECT_EQ(workspace.frontWindowName(), "Notes \u00B7 draft");
}

TEST_F(X11WorkspaceTest, ActivatingBringsTheTerminalBackAndAnUnknownProcessIsNotActivated) {
    X11Workspace workspace;
    LoggingTerminal first, second;
    ASSERT_TRUE(first.started() && second.started());
    first.focus();
    second.focus();
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, second.pid());
    EXPECT_TRUE(workspace.activate(first.pid()));
    EXPECT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->processIdentifier == first.pid(); }));
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(first.window()));
    EXPECT_FALSE(workspace.activate(999999));
}

TEST_F(X11WorkspaceTest, TheWindowManagersActiveWindowWinsAndItsChangesAreAnnounced) {
    X11Workspace workspace;
    LoggingTerminal first, second;
    ASSERT_TRUE(first.started() && second.started());
    std::vector<int32_t> activated;
    auto token = recordActivations(workspace, activated);
    first.focus();
    announceActive(second);
    ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
    EXPECT_EQ(activated, std::vector<int32_t>{second.pid()});
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, second.pid()) << "focus is not the active window";
    announceActive(second);  // no change
    announceActive(first);
    ASSERT_TRUE(waitUntil([&] { return activated.size() >= 2; }));
    EXPECT_EQ(activated, (std::vector<int32_t>{second.pid(), first.pid()}));
}

// A question to the server (the front app, as the recording bar asks) reads the change of the
// active window that came before its answer off the socket: it is still announced, although
// nothing more arrives to wake the loop.
TEST_F(X11WorkspaceTest, AnActiveWindowChangeReadAlongWithAnAnswerIsStillAnnounced) {
    X11Workspace workspace;
    LoggingTerminal first, second;
    ASSERT_TRUE(first.started() && second.started());
    std::vector<int32_t> activated;
    auto token = recordActivations(workspace, activated);
    first.focus();
    qtdesktop::testing::waitUntil([] { return false; }, 0.3);  // the focus change handled first
    activated.clear();
    // Set while no event loop runs, so the change waits unread on the socket.
    ASSERT_EQ(foundation::runProcess({"/usr/bin/xprop", "-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set",
                                      "_NET_ACTIVE_WINDOW", std::to_string(second.window())})
                  .exitStatus,
              0);
    EXPECT_TRUE(workspace.frontmostApplication());
    EXPECT_TRUE(waitUntil([&] { return activated.size() == 1; }, 2)) << "the change was never announced";
    EXPECT_EQ(activated, std::vector<int32_t>{second.pid()});
}

TEST_F(X11WorkspaceTest, TheWindowListGivesTheTerminalsClassProcessAndFrame) {
    X11Workspace workspace;
    LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    const QString window = QString::number(terminal.window());
    runTool("xdotool", {"windowmove", "--sync", window, "150", "90"});
    std::optional<appkit::WindowListEntry> seen;
    const auto find = [&] {
        const auto windows = workspace.onScreenWindows();
        if (!windows) return false;
        for (const auto& entry : *windows)
            if (entry.number == static_cast<int64_t>(terminal.window())) seen = entry;
        return seen && seen->bounds.origin == appkit::Point{150, 90};
    };
    EXPECT_TRUE(waitUntil(find)) << (seen ? std::to_string(seen->bounds.origin.x) + ", " +
                                                std::to_string(seen->bounds.origin.y)
                                          : std::string("not listed"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->ownerName, "XTerm");
    EXPECT_EQ(seen->ownerProcessIdentifier, terminal.pid());
    EXPECT_EQ(seen->layer, 0);
    // Its size with the border, which xwininfo reports apart.
    const std::string info = runTool("xwininfo", {"-id", window});
    const auto number = [&](const std::string& label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + label.size()));
    };
    const int border = number("Border width: ");
    EXPECT_EQ(seen->bounds.size.width, number("Width: ") + 2 * border) << info;
    EXPECT_EQ(seen->bounds.size.height, number("Height: ") + 2 * border) << info;
    runTool("xdotool", {"windowunmap", "--sync", window});
    const auto windows = workspace.onScreenWindows();
    ASSERT_TRUE(windows);
    EXPECT_FALSE(std::any_of(windows->begin(), windows->end(), [&](const appkit::WindowListEntry& entry) {
        return entry.number == static_cast<int64_t>(terminal.window());
    })) << "an unmapped window is not on screen";
}

}  // namespace
}  // namespace x11desktop

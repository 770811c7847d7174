// The Wayland workspace where the compositor lists no windows: the front app comes from the
// accessibility bus (here the in-memory desktop's), its identifier from the desktop file of its
// executable, its name from its process; nothing can be activated. The window list's side runs
// on sway (WaylandWorkspace.desktoptest.cpp).
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Wayland/WaylandWorkspace.hpp"
#include "Platform/Wayland/testing/ProcTree.hpp"

namespace waylanddesktop {
namespace {

namespace fs = std::filesystem;
using testing::kSocket;
using testing::kUser;

class WorkspaceOverAccessibility : public testing::ProcTree {
protected:
    void SetUp() override {
        ProcTree::SetUp();
        fs::create_directories(root / "data" / "applications");
        std::ofstream(root / "data" / "applications" / "org.gnome.gedit.desktop")
            << "[Desktop Entry]\nExec=gedit %U\nStartupWMClass=gedit\n";
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
        // Apps of the accessibility bus; the executables tell their identifiers.
        add({501, 1, "/usr/bin/gedit", {}});
        add({502, 1, "/usr/bin/python3.11", {}});
        desk.launchApp(501, "unused", "Text Editor");
        desk.launchApp(502, "unused", "Script");
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DATA_DIRS");
        ProcTree::TearDown();
    }
    WaylandWorkspace workspace(bool withAccessibility) {
        std::shared_ptr<accessibility::AccessibilityService> service;
        if (withAccessibility) service = {std::shared_ptr<void>(), &desk.accessibility()};
        return WaylandWorkspace(nullptr, service, kSocket, ProcessTable(root.string(), kUser));
    }
    desktop::MemoryDesktop desk;
};

TEST_F(WorkspaceOverAccessibility, TheActiveWindowsProcessIsInFront) {
    WaylandWorkspace ws = workspace(true);
    EXPECT_FALSE(ws.frontmostApplication()) << "nothing in front yet";
    desk.workspace().activate(501);
    appkit::RunningApplication editor;
    editor.processIdentifier = 501;
    editor.bundleIdentifier = "org.gnome.gedit";
    editor.localizedName = "gedit";
    EXPECT_EQ(ws.frontmostApplication(), editor);
    EXPECT_EQ(ws.runningApplications(), std::vector{editor});
    EXPECT_FALSE(ws.activate(501)) << "nothing to activate a window with";
    desk.workspace().activate(502);
    const auto script = ws.frontmostApplication();
    ASSERT_TRUE(script);
    EXPECT_EQ(script->processIdentifier, 502);
    EXPECT_EQ(script->bundleIdentifier, "python3.11") << "no desktop file: the executable's name";
}

TEST_F(WorkspaceOverAccessibility, WithoutAccessibilityOrTrustNothingIsInFront) {
    desk.workspace().activate(501);
    EXPECT_FALSE(workspace(false).frontmostApplication());
    desk.accessibility().setTrusted(false);
    EXPECT_FALSE(workspace(true).frontmostApplication());
    EXPECT_TRUE(workspace(true).runningApplications().empty());
}

}  // namespace
}  // namespace waylanddesktop

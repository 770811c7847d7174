// Finding a window's process in a /proc tree of a private folder (testing/ProcTree.hpp), and the
// words of a desktop file's Exec.
#include <gtest/gtest.h>

#include "Platform/Wayland/ToplevelProcesses.hpp"
#include "Platform/Wayland/testing/ProcTree.hpp"

namespace waylanddesktop {
namespace {

using namespace std::string_literals;
using testing::kSocket;
using testing::kUser;
using testing::ProcTree;

const std::string onOurDisplay = "HOME=/home/u\0WAYLAND_DISPLAY=wayland-1\0XDG_RUNTIME_DIR=/run/user/1000\0"s;

TEST_F(ProcTree, TheOneProcessOfTheProgramOnThisDisplayIsFound) {
    add({10, 1, "/usr/bin/sway", onOurDisplay});
    add({20, 10, "/usr/bin/foot", onOurDisplay});
    add({21, 20, "/usr/bin/bash", onOurDisplay});
    add({30, 10, "/usr/bin/foot (deleted)", "WAYLAND_DISPLAY=/run/user/1000/wayland-2\0"s});
    add({40, 1, "/usr/bin/foot", onOurDisplay, 1001});                    // another user's
    add({50, 1, "/usr/bin/foot", "DISPLAY=:0\0"s});        // no Wayland display
    EXPECT_EQ(find({"foot"}), 20);
    EXPECT_EQ(find({"org.example.Term", "bash"}), 21);
    EXPECT_EQ(find({"weston-terminal"}), std::nullopt);
}

TEST_F(ProcTree, TwoInstancesGiveNoneButAProgramsHelpersCountAsItself) {
    const std::string absolute = "WAYLAND_DISPLAY=/run/user/1000/wayland-1\0"s;
    add({100, 1, "/usr/lib/chromium/chromium", onOurDisplay});
    add({101, 100, "/usr/lib/chromium/chromium", onOurDisplay});
    add({102, 101, "/usr/lib/chromium/chromium", onOurDisplay});
    EXPECT_EQ(find({"chromium"}), 100);
    add({200, 1, "/usr/bin/foot", absolute});
    add({300, 1, "/usr/bin/foot (deleted)", onOurDisplay});
    EXPECT_EQ(find({"foot"}), std::nullopt);
}

TEST(WaylandSocketPath, FollowsLibwaylandsRule) {
    EXPECT_EQ(waylandSocketPath("wayland-1", "/run/user/1000/"), "/run/user/1000/wayland-1");
    EXPECT_EQ(waylandSocketPath("/tmp/sway//wayland-1", "/run/user/1000"), "/tmp/sway/wayland-1");
    EXPECT_EQ(waylandSocketPath("wayland-1", ""), "");
    EXPECT_EQ(waylandSocketPath("", "/run/user/1000"), "");
}

TEST(ExecProgram, IsTheFirstWordWithoutFoldersQuotesOrEnv) {
    const std::pair<const char*, const char*> cases[] = {
        {"foot", "foot"},
        {"/usr/bin/gnome-terminal --window", "gnome-terminal"},
        {"\"/opt/My Apps/editor\" %F", "editor"},
        {"\"/opt/a \\\"b\\\"/run\"", "run"},
        {"env GDK_BACKEND=x11 LANG=C /usr/bin/gimp %U", "gimp"},
        {"  ", ""},
        {"env A=1", ""},
    };
    for (auto [exec, program] : cases) EXPECT_EQ(execProgram(exec), program) << exec;
}

}  // namespace
}  // namespace waylanddesktop

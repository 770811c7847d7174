// The portal's parent window on the real GNOME and KDE Plasma compositors (headless mutter and
// KWin of scripts/desktop-test; mutter 43 offers xdg-foreign v1 only, KWin v2): a window of ours
// shown there is exported, and its "wayland:<handle>" is what the desktop portal's Start
// receives as parent_window (here the fake portal on the test's own session bus, which records
// it).
#include <gtest/gtest.h>

#include <QProcess>

#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;

// The probe's line that starts with `key`, without the key; empty when it printed none.
std::string lineOf(const std::string& output, const std::string& key) {
    const size_t at = output.find(key);
    if (at == std::string::npos) return {};
    const size_t end = output.find('\n', at);
    return output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

TEST(PortalParentWindow, AWindowOnMutterAndKWinIsExportedAndItsHandleReachesThePortalsStart) {
    SKIP_WITHOUT_DESKTOP();
    const struct {
        const char* name;
        const char* display;
    } desktops[] = {{"mutter", "QUENDRA_TEST_MUTTER_DISPLAY"}, {"KWin", "QUENDRA_TEST_KWIN_DISPLAY"}};
    int tried = 0;
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        if (qEnvironmentVariableIsEmpty(desktop.display)) continue;
        ++tried;
        testing::FakePortal portal;
        ASSERT_TRUE(portal.started());
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.insert("WAYLAND_DISPLAY", qEnvironmentVariable(desktop.display));
        environment.insert("QT_QPA_PLATFORM", "wayland");
        probe.setProcessEnvironment(environment);
        probe.start(QUENDRA_PORTAL_PARENT_PROBE, {});
        ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 20)) << "the probe did not end";
        const std::string output = probe.readAllStandardOutput().toStdString();
        const std::string errors = probe.readAllStandardError().toStdString();
        EXPECT_EQ(probe.exitCode(), 0) << output << errors;
        const std::string parent = lineOf(output, "parent: ");
        ASSERT_EQ(parent.rfind("wayland:", 0), 0u) << output << errors;
        EXPECT_GT(parent.size(), std::string("wayland:").size()) << output;
        EXPECT_EQ(lineOf(output, "posting: "), "allowed") << output << errors;
        const auto starts = qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop",
                                                          "/org/freedesktop/portal/desktop", "Start");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].value(1).toString().toStdString(), parent);
    }
    if (tried == 0) GTEST_SKIP() << "needs the headless mutter or KWin of scripts/desktop-test";
}

}  // namespace
}  // namespace waylanddesktop

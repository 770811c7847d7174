// The Wayland workspace on headless sway, whose window list names app ids only: foot's window is
// found to be the foot process we started; a second program (weston-terminal, whose app id is
// known only from a desktop file of the test's own) is told apart from it; the front app follows
// focus changes made with swaymsg, each announced, and activation brings a window back; a window
// of no known program is named by its app id.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Wayland/ToplevelProcesses.hpp"
#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/WaylandWorkspace.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;

constexpr const char* westonTerminalId = "org.freedesktop.weston.wayland-terminal";

// weston-terminal's app id names no program: a desktop file says which one it is, as an
// installed application's does.
class PrivateApplications {
public:
    PrivateApplications() {
        const char* old = std::getenv("XDG_DATA_HOME");
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        QDir(dir_.path()).mkpath("applications");
        std::ofstream(dir_.filePath(QString("applications/") + westonTerminalId + ".desktop").toStdString())
            << "[Desktop Entry]\nType=Application\nName=Wayland Terminal\nExec=weston-terminal\n";
        ::setenv("XDG_DATA_HOME", dir_.path().toLocal8Bit().constData(), 1);
    }
    ~PrivateApplications() {
        if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }

private:
    QTemporaryDir dir_;
    std::optional<std::string> saved_;
};

struct SwayWorkspace {
    PrivateApplications applications;  // before the workspace reads the folders
    WaylandDesktopServices services = makeWaylandDesktopServices(testing::swayDisplay());
    WaylandWorkspace workspace{services.toplevels, nullptr, ownWaylandSocketPath(testing::swayDisplay())};
    std::vector<appkit::RunningApplication> announced;
    foundation::ObserverToken token = workspace.notificationCenter().addObserver(
        appkit::workspaceDidActivateApplicationNotification, [this](const foundation::Notification& notification) {
            if (auto* app = notification.value<appkit::RunningApplication>(appkit::workspaceApplicationKey))
                announced.push_back(*app);
        });

    bool frontIs(int64_t pid) const {
        auto front = workspace.frontmostApplication();
        return front && front->processIdentifier == pid;
    }
    bool announcedLast(int64_t pid) const { return !announced.empty() && announced.back().processIdentifier == pid; }
};

// The workspace, made before foot starts, and foot in front.
class WaylandWorkspaceOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SWAY();
        sway = std::make_unique<SwayWorkspace>();
        ASSERT_TRUE(sway->services.toplevels);
        foot = std::make_unique<testing::SwayTerminal>();
        ASSERT_TRUE(foot->started());
    }
    std::unique_ptr<SwayWorkspace> sway;
    std::unique_ptr<testing::SwayTerminal> foot;
};

TEST_F(WaylandWorkspaceOnSway, FootsWindowIsTheFootProcessInFront) {
    ASSERT_TRUE(waitUntil([&] { return sway->frontIs(foot->pid()); }, 5));
    const auto front = sway->workspace.frontmostApplication();
    EXPECT_EQ(front->bundleIdentifier, "foot");
    EXPECT_EQ(front->localizedName, "foot");
    EXPECT_EQ(sway->workspace.runningApplication(static_cast<int32_t>(foot->pid())), front);
    EXPECT_FALSE(sway->workspace.activate(static_cast<int32_t>(::getpid()))) << "our process shows no window";
}

TEST_F(WaylandWorkspaceOnSway, TheFrontAppFollowsTheFocusAndActivationBringsOneBack) {
    SwayWorkspace& sway = *this->sway;
    QProcess weston;
    weston.setProcessEnvironment(testing::swayEnvironment());
    weston.start("weston-terminal", {});
    ASSERT_TRUE(weston.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return testing::swayFocusedAppId() == westonTerminalId; }, 10));
    ASSERT_TRUE(waitUntil([&] { return sway.announcedLast(weston.processId()); }, 5));
    EXPECT_EQ(sway.announced.back().bundleIdentifier, westonTerminalId);
    EXPECT_EQ(sway.workspace.frontmostApplication(), sway.announced.back());
    EXPECT_EQ(sway.workspace.runningApplications().size(), 2u);

    testing::runOnSway("swaymsg", {"[app_id=\"foot\"] focus"});
    EXPECT_TRUE(waitUntil([&] { return sway.announcedLast(foot->pid()); }, 5));
    EXPECT_TRUE(sway.frontIs(foot->pid()));

    EXPECT_TRUE(sway.workspace.activate(static_cast<int32_t>(weston.processId())));
    EXPECT_TRUE(waitUntil([&] { return testing::swayFocusedAppId() == westonTerminalId; }, 5));
    EXPECT_TRUE(waitUntil([&] { return sway.frontIs(weston.processId()) && sway.announcedLast(weston.processId()); }, 5));
    weston.kill();
    weston.waitForFinished(2000);
}

// A window whose app id names no program and no desktop file gives no process: it is no
// application, and messages name it by its app id.
TEST_F(WaylandWorkspaceOnSway, AWindowOfNoKnownProgramIsNamedByItsAppId) {
    QProcess unlisted;
    unlisted.setProcessEnvironment(testing::swayEnvironment());
    unlisted.start("foot", {"--app-id=quendra-test-unlisted", "--title=Unlisted notes"});
    ASSERT_TRUE(unlisted.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return testing::swayFocusedAppId() == "quendra-test-unlisted"; }, 10));
    EXPECT_FALSE(sway->workspace.frontmostApplication());
    EXPECT_EQ(sway->workspace.frontWindowName(), "quendra-test-unlisted");
    unlisted.kill();
    unlisted.waitForFinished(2000);
}

}  // namespace
}  // namespace waylanddesktop

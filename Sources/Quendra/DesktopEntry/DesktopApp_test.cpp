// The whole application on the servers of scripts/desktop-test: the built executable is started
// as a user would start it, in a home folder of its own, and watched from the outside, through
// the fake tray host, the session bus, its log and xdg-open.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

namespace {

using namespace quendra::desktoptesting;
using qtdesktop::testing::shownLines;

TEST(DesktopApp, TheRunningInstanceShowsItsTrayItemWithTheStatusMenuAndQuitsFromIt) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    // A user past the setup, so no setup window stands open beside the tray.
    session.writeDefaults("{\"onboarded\": true}");
    ASSERT_TRUE(session.startFirst());
    const QString item = session.trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item registered";
    std::vector<std::string> lines;
    EXPECT_TRUE(waitUntil([&] {
        lines = shownLines(item);
        return !lines.empty() && lines.front().rfind("Getting Ready…", 0) == 0;
    })) << (lines.empty() ? "no menu" : lines.front());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Quit Quendra [Control+Q]"), lines.end());
    EXPECT_TRUE(session.logHas("] launch route: nothing (version "));
    EXPECT_TRUE(session.logHas("] launched pid="));
    EXPECT_TRUE(session.logHas("] desktop backends: X11 (keys, key posting, front app, clipboard); accessibility: AT-SPI\n"));

    ASSERT_TRUE(qtdesktop::testing::clickEntry(item, "Quit Quendra"));
    ASSERT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10));
    EXPECT_EQ(session.first().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.first().exitCode(), 0);
    EXPECT_TRUE(session.logHas("] quit\n"));
    EXPECT_FALSE(nameHasOwner(instanceName));
}

// The tray item names its icon, so the panel draws the theme's symbolic picture in its own colour,
// and the name is a file of the installed hicolor theme.
TEST(DesktopApp, TheTrayItemNamesAnIconOfTheInstalledHicolorTheme) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    session.writeDefaults("{\"onboarded\": true}");
    session.installIcons();
    ASSERT_TRUE(session.startFirst());
    const QString item = session.trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item registered";
    QString name;
    EXPECT_TRUE(waitUntil([&] {
        name = session.trayProperty(item, "IconName").toString();
        return name.startsWith("app.quendra.Quendra") && name.endsWith("-symbolic");
    })) << name.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(session.folder("XDG_DATA_HOME")).filePath("icons/hicolor/symbolic/apps/" + name + ".svg")))
        << name.toStdString();
    // The pixels stay beside the name for hosts that cannot look it up.
    EXPECT_TRUE(session.trayProperty(item, "IconPixmap").isValid());
    ASSERT_TRUE(qtdesktop::testing::clickEntry(item, "Quit Quendra"));
    EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10));
}

TEST(DesktopApp, AFirstRunQuitsFromTheTrayWithTheSetupWindowOpen) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    ASSERT_TRUE(session.startFirst());
    const QString item = session.trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item registered";
    EXPECT_TRUE(session.logHas(", showing setup\n"));
    std::vector<std::string> lines;
    EXPECT_TRUE(waitUntil([&] {
        lines = shownLines(item);
        return std::find(lines.begin(), lines.end(), "Quit Quendra [Control+Q]") != lines.end();
    }));
    ASSERT_TRUE(qtdesktop::testing::clickEntry(item, "Quit Quendra"));
    EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10)) << session.log();
    EXPECT_EQ(session.first().exitCode(), 0);
    EXPECT_TRUE(session.logHas("] quit\n"));
}

TEST(DesktopApp, TheSessionEndingWithSigtermQuitsAsAQuitFromTheMenuDoes) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    ASSERT_TRUE(session.startFirst());
    ASSERT_TRUE(session.logHas("] launch route: setup (version "));
    session.first().terminate();  // SIGTERM
    ASSERT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10));
    EXPECT_EQ(session.first().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.first().exitCode(), 0);
    EXPECT_TRUE(session.logHas("] quit (received SIGTERM)\n"));
}

TEST(DesktopApp, AKilledInstanceLeavesNothingBehindThatStopsTheNextStart) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    ASSERT_TRUE(session.startFirst());
    session.first().kill();  // SIGKILL: no chance to clean up
    ASSERT_TRUE(session.first().waitForFinished(5000));
    ASSERT_TRUE(session.startFirst());  // owns the name again, as a new process
    QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(instanceName);
    EXPECT_EQ(owner.value(), uint(session.first().processId()));
}

TEST(DesktopApp, ALaterStartWithoutAModeEndsQuietlyAndOneWithALinkHandsItOver) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    ASSERT_TRUE(session.startFirst());
    ASSERT_TRUE(session.logHas("] launch route: setup (version "));
    const QString item = session.trayItem();
    // The speech model's first load (both sources a closed port) has failed; its retry is 15 s off.
    ASSERT_TRUE(session.logHas("] model load failed ("));
    ASSERT_TRUE(session.logHas("] ready for the first dictation in "));  // the launch's last line
    const std::string logBefore = session.log();

    Finished quiet = session.run(QUENDRA_EXECUTABLE, {});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.standardOutput, "");
    EXPECT_EQ(quiet.standardError, "");
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(session.log(), logBefore);  // the running one logs nothing new
    EXPECT_EQ(session.first().state(), QProcess::Running);

    Finished link = session.run(QUENDRA_EXECUTABLE, {"quendra://toggle"});
    EXPECT_EQ(link.status, 0) << link.standardError;
    EXPECT_EQ(link.standardError, "");
    EXPECT_TRUE(session.logHas("] link: toggle"));
    EXPECT_EQ(session.log().find("launch route", logBefore.size()), std::string::npos);  // no second launch
}

// Installs the build tree's desktop entry, starts the instance and opens the start and stop links with xdg-open: both reach it, in order.
void expectXdgOpenHandsTheLinksOver(Session& session) {
    session.installDesktopEntry();
    ASSERT_TRUE(session.startFirst());
    for (const QString link : {"quendra://start", "quendra://stop"}) {
        Finished opened = session.run("xdg-open", {link});
        EXPECT_EQ(opened.status, 0) << opened.standardError;
        EXPECT_TRUE(session.logHas("] link: " + link.mid(10).toStdString())) << session.log();
    }
    const std::string log = session.log();
    EXPECT_LT(log.find("] link: start"), log.find("] link: stop")) << log;
}

TEST(DesktopApp, XdgOpenHandsAQuendraLinkToTheRunningInstanceThroughTheDesktopEntry) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    expectXdgOpenHandsTheLinksOver(session);
}

// As a compositor binding would run them, on a Wayland session without XWayland: the instance
// is a native Wayland client of headless sway.
TEST(DesktopApp, OnWaylandWithoutAnXDisplayXdgOpenHandsTheLinksOverInOrder) {
    SKIP_WITHOUT_DESKTOP();
    const QString sway = qEnvironmentVariable("QUENDRA_TEST_SWAY_DISPLAY");
    if (sway.isEmpty()) GTEST_SKIP() << "needs the headless sway of scripts/desktop-test";
    Session session;
    session.environment().remove("DISPLAY");
    session.environment().insert("WAYLAND_DISPLAY", sway);
    session.environment().insert("QT_QPA_PLATFORM", "wayland");
    expectXdgOpenHandsTheLinksOver(session);
}

TEST(DesktopApp, WithoutASessionBusItRunsAloneAndSaysSo) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    session.environment().insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + session.folder("no-bus") + "/socket");
    session.first().setProcessEnvironment(session.environment());
    session.first().start(QUENDRA_EXECUTABLE, {});
    EXPECT_TRUE(session.logHas("] single instance: no session bus"));
    EXPECT_TRUE(session.logHas("] launch route: setup (version "));
    EXPECT_TRUE(session.logHas("status item: no system tray"));  // the tray host is on the bus too
    EXPECT_EQ(session.first().state(), QProcess::Running);
}

TEST(DesktopApp, WithoutATrayHostItSaysSoOnceAndShowsAWindowWithTheStatusLine) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    // A session bus of its own, with no tray host on it.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(waitUntil([&] { return bus.canReadLine() || bus.state() == QProcess::NotRunning; }, 10));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    session.environment().insert("DBUS_SESSION_BUS_ADDRESS", address);
    session.first().setProcessEnvironment(session.environment());
    session.first().start(QUENDRA_EXECUTABLE, {});
    const std::string notice = "status item: no system tray on this desktop";
    EXPECT_TRUE(session.logHas(notice));
    Finished window = session.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Quendra$"});
    EXPECT_EQ(window.status, 0);
    EXPECT_FALSE(window.standardOutput.empty());
    const std::string log = session.log();
    EXPECT_EQ(log.find(notice), log.rfind(notice));  // once

    // Its Menu button opens the status menu as the shell builds it; the picture a person would
    // see is kept in the build folder.
    const QString windowId = QString::fromStdString(window.standardOutput).split('\n').first();
    Finished geometry = session.run("xdotool", {"getwindowgeometry", "--shell", windowId});
    int height = 0;
    for (const QString& line : QString::fromStdString(geometry.standardOutput).split('\n'))
        if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    ASSERT_GT(height, 40);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage before = screen->grabWindow(0).toImage();
    // The button is the window's last row: 26 pixels above its bottom edge is inside it.
    EXPECT_EQ(session.run("xdotool", {"mousemove", "--window", windowId, "60", QString::number(height - 26), "click", "1"})
                  .status,
              0);
    QImage after;
    EXPECT_TRUE(waitUntil([&] {
        after = screen->grabWindow(0).toImage();
        return after != before;
    }, 5)) << "the menu never showed";
    EXPECT_TRUE(after.save(QDir::current().absoluteFilePath("status-menu-without-tray.png")));
    // A quit while the menu is open is not held back by it.
    session.first().terminate();
    EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10));
    EXPECT_EQ(session.first().exitCode(), 0);
    bus.terminate();
    bus.waitForFinished(5000);
}

TEST(DesktopApp, ThePasteTestPastesIntoTheTerminalInFrontThroughTheX11Backends) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    CopiedText copied("copied before");  // which an xterm's paste leaves alone
    ASSERT_TRUE(copied.onClipboard());
    terminal.focus();
    Finished pasted = session.run(QUENDRA_EXECUTABLE, {"--paste-test", "hello from the paste test"});
    EXPECT_EQ(pasted.status, 0) << pasted.standardError;
    EXPECT_TRUE(terminal.waitForReceived("hello from the paste test"));
    EXPECT_EQ(terminal.received(), "hello from the paste test");
    const std::string log = session.log();
    EXPECT_NE(log.find("] paste-test: desktop backends: X11 ("), std::string::npos) << log;
    EXPECT_NE(log.find("] paste-test: ax=true postEvent=true front=xterm\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] paste: primary selection "), std::string::npos) << log;
    EXPECT_TRUE(copied.onClipboard());
}

// The text the paste's clipboard loan gave back is this process's own until it ends: at its end it
// is handed to the running clipboard manager, so the user's copy outlives the paste.
TEST(DesktopApp, TheClipboardGivenBackAfterAPasteOutlivesTheProcessThroughTheClipboardManager) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    x11desktop::testing::ClipboardManager manager;
    ASSERT_TRUE(manager.started());
    x11desktop::testing::TextFieldApp field;
    ASSERT_TRUE(field.started());
    CopiedText copied("copied before");
    ASSERT_TRUE(copied.onClipboard());
    field.focus();
    Finished pasted = session.run(QUENDRA_EXECUTABLE, {"--paste-test", "hello from the paste test"});
    EXPECT_EQ(pasted.status, 0) << pasted.standardError;
    EXPECT_TRUE(field.waitForText("hello from the paste test"));
    EXPECT_TRUE(manager.waitForSave()) << session.log();
    EXPECT_EQ(x11desktop::testing::readClipboard("UTF8_STRING"), "copied before");
}

}  // namespace

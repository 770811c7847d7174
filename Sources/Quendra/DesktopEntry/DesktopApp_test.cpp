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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"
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
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Quit Quendra (access key Q)"), lines.end());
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
// and the name is a file of the installed hicolor theme; its pixels, for a host that draws those,
// read on a dark panel and a light one.
TEST(DesktopApp, TheTrayItemNamesAnIconOfTheInstalledHicolorThemeAndItsPixelsReadOnAnyPanel) {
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
    // The pixels stay beside the name for hosts that cannot look it up: their shape stands out
    // from a black panel and from a white one with nothing around it, and the glyph inside it.
    const auto pictures = qtdesktop::testing::trayPixmaps(session.trayProperty(item, "IconPixmap"));
    ASSERT_FALSE(pictures.empty());
    for (const QImage& picture : pictures) {
        const auto reading = qtdesktop::testing::panelReading(picture);
        EXPECT_GE(reading.edgeContrast, 3.0) << picture.width() << "x" << picture.height();
        EXPECT_GE(reading.glyphShare, 0.04) << picture.width() << "x" << picture.height();
    }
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
        return std::find(lines.begin(), lines.end(), "Quit Quendra (access key Q)") != lines.end();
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

// The window of sway's tree (get_tree) with that name; empty when there is none.
QJsonObject windowNamed(const QJsonObject& node, const QString& name) {
    if (node.value("name").toString() == name && node.contains("app_id")) return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            if (QJsonObject found = windowNamed(child.toObject(), name); !found.isEmpty()) return found;
    return {};
}

// A session bus of its own, with no tray host on it (until `startTrayHost`).
struct BusWithoutTray {
    BusWithoutTray() {
        // What the bus starts on demand (an accessibility bus launcher) sees no X display, so it
        // cannot point the X root window at a bus that goes with this one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        bus.setProcessEnvironment(environment);
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (waitUntil([&] { return bus.canReadLine() || bus.state() == QProcess::NotRunning; }, underLoadSeconds))
            address = QString::fromUtf8(bus.readLine()).trimmed();
    }
    ~BusWithoutTray() {
        for (QProcess* process : {&host, &accessibility, &bus}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    // The fake tray host of scripts/desktop-fakes on this bus; true once its watcher is there.
    bool startTrayHost() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        host.setProcessEnvironment(environment);
        host.start("/usr/bin/python3", {"-m", "dbusmock", "--template",
                                        QUENDRA_SOURCE_TREE "/scripts/desktop-fakes/status_notifier_watcher.py"});
        return waitUntil([&] { return onBus({"--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.NameHasOwner",
                                             "string:org.kde.StatusNotifierWatcher"})
                                           .find("boolean true") != std::string::npos; },
                         underLoadSeconds);
    }
    // An accessibility bus for this session as a screen reader's user has it (accessibility and
    // the screen reader on, as Orca sets them); its address, empty when it did not start.
    QString startScreenReaderBus() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.remove("DISPLAY");  // so it leaves the X root window's address alone
        environment.remove("AT_SPI_BUS_ADDRESS");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());  // its socket beside no other's
        accessibility.setProcessEnvironment(environment);
        accessibility.start("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately", "--a11y=1", "--screen-reader=1"});
        std::string reply;
        waitUntil([&] {
            reply = onBus({"--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
            return reply.find("unix:") != std::string::npos || accessibility.state() == QProcess::NotRunning;
        }, underLoadSeconds);
        return QString::fromStdString(reply).trimmed();
    }
    // What dbus-send says on this bus.
    std::string onBus(QStringList arguments) const {
        arguments.prepend("--bus=" + address);
        return qtdesktop::testing::runProgram("dbus-send", arguments, QProcessEnvironment::systemEnvironment(), {}, 5);
    }
    QProcess bus, host, accessibility;
    QTemporaryDir runtime;
    QString address;
};

TEST(DesktopApp, WithoutATrayHostItSaysSoOnceAndShowsTheMenusRowsInASmallWindow) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    BusWithoutTray bus;
    ASSERT_FALSE(bus.address.isEmpty());
    session.environment().insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    session.environment().insert("XDG_CURRENT_DESKTOP", "GNOME");
    session.first().setProcessEnvironment(session.environment());
    session.first().start(QUENDRA_EXECUTABLE, {});
    const std::string notice = "status item: no system tray on this desktop";
    EXPECT_TRUE(session.logHas(notice));
    EXPECT_TRUE(session.logHas("On GNOME, install and enable the AppIndicator extension"));
    Finished window = session.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Quendra$"});
    EXPECT_EQ(window.status, 0);
    EXPECT_FALSE(window.standardOutput.empty());
    const std::string log = session.log();
    EXPECT_EQ(log.find(notice), log.rfind(notice));  // once

    // The window is the menu's rows, its last one "Quit Quendra": a click there quits. The
    // picture a person would see is kept in the build folder.
    const QString windowId = QString::fromStdString(window.standardOutput).split('\n').first();
    int width = 0, height = 0;
    // Sized to its rows once the menu is drawn.
    EXPECT_TRUE(waitUntil([&] {
        Finished geometry = session.run("xdotool", {"getwindowgeometry", "--shell", windowId});
        for (const QString& line : QString::fromStdString(geometry.standardOutput).split('\n')) {
            if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
        }
        return height > 5 * 16;
    }, 5)) << "fewer than five rows: " << height;
    EXPECT_LT(width, 600);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0).save(QDir::current().absoluteFilePath("status-menu-without-tray.png")));

    // The keys work inside the window as in a menu: from no row, Up three times reaches
    // "Settings…" (over Help and Quit, the separators skipped) and Return opens it; the rows stay.
    auto windowNamed = [&](const QString& name) {
        return session.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", name}, 5).status == 0;
    };
    ASSERT_EQ(session.run("xdotool", {"windowfocus", "--sync", windowId, "key", "Up", "Up", "Up", "Return"}).status, 0);
    EXPECT_TRUE(windowNamed("Quendra Settings$")) << "Return on the row did not open Settings";
    // And so do the rows' shortcuts while the window is active: Control+Y opens History.
    ASSERT_EQ(session.run("xdotool", {"windowfocus", "--sync", windowId, "key", "ctrl+y"}).status, 0);
    EXPECT_TRUE(windowNamed("^Dictation History$")) << "the shortcut did nothing";
    EXPECT_EQ(session.run("xdotool", {"mousemove", "--window", windowId, "40", QString::number(height - 8), "click", "1"})
                  .status,
              0);
    EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10)) << "no quit";
    EXPECT_EQ(session.first().exitCode(), 0);
}

// A screen reader's user without a tray: the session's accessibility bus has accessibility
// switched on, and the window's menu is there for the screen reader, each row by its name, and a
// row pressed through it does what it says.
TEST(DesktopApp, WithoutATrayHostTheMenuWindowsRowsAreReadAndPressedByAScreenReader) {
    SKIP_WITHOUT_DESKTOP();
    Session session;
    session.writeDefaults("{\"onboarded\": true}");
    BusWithoutTray bus;
    ASSERT_FALSE(bus.address.isEmpty());
    const QString accessibilityBus = bus.startScreenReaderBus();
    ASSERT_TRUE(accessibilityBus.startsWith("unix:")) << accessibilityBus.toStdString();
    // One accessibility bus, the session's, found as every application finds it.
    session.environment().insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    session.environment().remove("AT_SPI_BUS_ADDRESS");
    session.first().setProcessEnvironment(session.environment());
    session.first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session.logHas("status item: no system tray on this desktop"));
    QProcessEnvironment reader = QProcessEnvironment::systemEnvironment();
    reader.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    reader.insert("AT_SPI_BUS_ADDRESS", accessibilityBus);
    // The reader prints the rows it found and presses "Quit Quendra" (a failure to find it fails
    // here, within the suite's time bound, with the app's log). The rows are there within a second
    // of the notice once the app is on the accessibility bus.
    constexpr double readerSeconds = 40;
    const std::string rows = qtdesktop::testing::runProgram(
        "/usr/bin/python3",
        {QUENDRA_SOURCE_TREE "/Platform/Qt/testing/menu_window_rows.py", "Quit Quendra", QString::number(readerSeconds)},
        reader, {}, readerSeconds + 10);
    for (const char* row : {"menu item\tSettings…\t", "menu item\tQuit Quendra\t"})
        EXPECT_NE(rows.find(row), std::string::npos) << row << " not in:\n" << rows << "\n" << session.log();
    EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10)) << "no quit";
    EXPECT_EQ(session.first().exitCode(), 0);
    EXPECT_TRUE(session.logHas("] quit\n"));
}

TEST(DesktopApp, OnWaylandATrayHostThatComesLaterGetsTheItemAndTheWindowGoes) {
    SKIP_WITHOUT_DESKTOP();
    const QString sway = qEnvironmentVariable("QUENDRA_TEST_SWAY_DISPLAY");
    if (sway.isEmpty()) GTEST_SKIP() << "needs the headless sway of scripts/desktop-test";
    Session session;
    BusWithoutTray bus;
    ASSERT_FALSE(bus.address.isEmpty());
    session.environment().remove("DISPLAY");
    session.environment().insert("WAYLAND_DISPLAY", sway);
    session.environment().insert("QT_QPA_PLATFORM", "wayland");
    session.environment().insert("XDG_CURRENT_DESKTOP", "sway");
    session.environment().insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    waylanddesktop::testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    session.first().setProcessEnvironment(session.environment());
    session.first().start(QUENDRA_EXECUTABLE, {});
    EXPECT_TRUE(session.logHas("status item: no system tray on this desktop"));
    EXPECT_TRUE(session.logHas("On sway, start a tray that shows StatusNotifierItems"));
    // sway floats the window (it has a fixed size); the focus it gives the window goes back to
    // the terminal.
    auto quendraWindow = [] {
        const std::string tree = waylanddesktop::testing::runOnSway("swaymsg", {"--raw", "-t", "get_tree"});
        return windowNamed(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), "Quendra");
    };
    QJsonObject window;
    ASSERT_TRUE(waitUntil([&] { return !(window = quendraWindow()).isEmpty(); }, underLoadSeconds))
        << "no Quendra window on sway";
    EXPECT_EQ(window.value("type").toString(), "floating_con");
    EXPECT_TRUE(waitUntil([] { return waylanddesktop::testing::swayFocusedAppId() == "foot"; }, underLoadSeconds))
        << waylanddesktop::testing::swayFocusedAppId();

    ASSERT_TRUE(bus.startTrayHost());
    EXPECT_TRUE(session.logHas("status item: a system tray appeared; the menu is in the tray now"));
    EXPECT_TRUE(waitUntil([&] { return quendraWindow().isEmpty(); }, underLoadSeconds)) << "the window stayed";
    std::string registered;
    EXPECT_TRUE(waitUntil([&] {
        registered = bus.onBus({"--print-reply", "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                                "string:RegisteredStatusNotifierItems"});
        return registered.find("string \"") != std::string::npos;
    }, underLoadSeconds)) << registered;
    // The menu is drawn for the tray now: the window's shortcut Ctrl+Q is the open menu's access
    // key Q there, the global Ctrl+Alt+V still a shortcut.
    const size_t nameAt = registered.find("string \"") + 8;
    const QString service = QString::fromStdString(registered.substr(nameAt, registered.find('"', nameAt) - nameAt));
    const std::string layout = bus.onBus({"--print-reply", "--dest=" + service, "/MenuBar",
                                          "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1", "array:string:"});
    EXPECT_NE(layout.find("string \"_Quit Quendra\""), std::string::npos) << layout;
    EXPECT_NE(layout.find("string \"Paste Last Dictation\""), std::string::npos) << layout;
}

TEST(DesktopApp, OnGnomeThePasteTestTypesIntoAGtkWindowOnceAllowedWithoutTheClipboard) {
    SKIP_WITHOUT_DESKTOP();
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_MUTTER_DISPLAY"))
        GTEST_SKIP() << "needs the headless mutter of scripts/desktop-test";
    Session session;
    session.environment() = onDesktop(session.environment(), "QUENDRA_TEST_MUTTER_DISPLAY", "QUENDRA_TEST_MUTTER_BUS",
                                      "GNOME");
    // The window with the system's data folders (GTK draws its own title bar on Wayland, with icons).
    TextFieldWindow window({},
                           onDesktop(QProcessEnvironment::systemEnvironment(), "QUENDRA_TEST_MUTTER_DISPLAY",
                                     "QUENDRA_TEST_MUTTER_BUS", "GNOME"),
                           "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    QProcess pasteTest;
    pasteTest.setProcessEnvironment(session.environment());
    pasteTest.start(QUENDRA_EXECUTABLE, {"--paste-test", "Hello world."});
    // The desktop asks at the first key, in its own dialog; the user allows it.
    const Finished consent = session.run(
        "/usr/bin/python3",
        {QUENDRA_SOURCE_TREE "/Platform/Wayland/testing/allow_remote_desktop.py", QString::number(underLoadSeconds)},
        underLoadSeconds + 10);
    EXPECT_EQ(consent.status, 0) << consent.standardError;
    EXPECT_TRUE(window.waitForText("Hello world.", underLoadSeconds)) << window.output();
    EXPECT_TRUE(waitUntil([&] { return pasteTest.state() == QProcess::NotRunning; }, underLoadSeconds));
    EXPECT_EQ(pasteTest.exitCode(), 0);
    const std::string log = session.log();
    for (const char* line : {"clipboard: this process only, posting: RemoteDesktop portal",
                             "bar: none shown (a window would take the keyboard focus",
                             "] paste: typed 12 characters as keys; the clipboard is untouched"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " not in: " << log;
    EXPECT_EQ(window.output().find("control: "), std::string::npos) << "a Control key came: " << window.output();
}

// Where the desktop gives no shortcut, the setup says to bind a key to the links: GNOME 43 (its
// portal has no GlobalShortcuts of its own; the KDE backend installed beside it cannot serve
// GNOME), whose custom shortcuts run on the press only, to the toggle as the README binds it, and
// a desktop whose portal takes the session but never answers (a fake one beside sway) to start
// and stop.
TEST(DesktopApp, WhereTheDesktopGivesNoShortcutTheSetupKeepsTheLinksHint) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* desktop;
        const char* display;  // the variable naming its Wayland socket
        const char* bus;      // the variable naming its session bus; none: the test's own, with the fake portal
        // Said once the portal has answered (GNOME) or has said nothing for a while (the silent one).
        const char* hint;
    };
    for (const Case& c :
         {Case{"GNOME", "QUENDRA_TEST_MUTTER_DISPLAY", "QUENDRA_TEST_MUTTER_BUS",
               "bind a key to the link quendra://toggle in Settings › Keyboard › Custom Shortcuts"},
          Case{"sway", "QUENDRA_TEST_SWAY_DISPLAY", nullptr,
               "bind a key to the links quendra://start (press) and quendra://stop (release)"}}) {
        const std::string hint = c.hint;
        SCOPED_TRACE(c.desktop);
        if (qEnvironmentVariableIsEmpty(c.display)) continue;
        std::unique_ptr<waylanddesktop::testing::FakePortal> silent;
        if (!c.bus) {
            silent = std::make_unique<waylanddesktop::testing::FakePortal>(R"({"shortcuts_silent": true})");
            ASSERT_TRUE(silent->started());
        }
        Session session;
        session.writeDefaults("{\"onboarded\": true}");
        session.environment() = onDesktop(session.environment(), c.display, c.bus ? c.bus : "DBUS_SESSION_BUS_ADDRESS",
                                          c.desktop);
        session.first().setProcessEnvironment(session.environment());
        session.first().start(QUENDRA_EXECUTABLE, {});
        EXPECT_TRUE(session.logHas(hint));
        ASSERT_TRUE(session.logHas("] ready for the first dictation in "));  // the launch's last line
        const std::string log = session.log();
        EXPECT_EQ(log.find("keys: the desktop's shortcut (GlobalShortcuts portal)"), std::string::npos) << log;
        EXPECT_EQ(log.find("hotkey: GlobalShortcuts portal shortcut"), std::string::npos) << log;
        if (std::string(c.desktop) == "GNOME") {
            EXPECT_EQ(log.find("quendra://start (press)"), std::string::npos) << log;
        }
    }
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

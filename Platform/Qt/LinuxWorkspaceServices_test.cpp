/*
 * Runs the workspace services against a live desktop session: a file manager the test itself
 * registers on the session bus, a shell script as the browser, a mocked logind on the system bus,
 * and icons in a scratch folder. Answers and signals arrive through the event loop, so the tests
 * wait with waitUntil; given a condition that stays false, it serves as a plain pause before
 * checking that nothing more happened. Environment variables, bus names and icon search paths are
 * process-wide or shared, so the tests put them back.
 */
#include "Platform/Qt/LinuxWorkspaceServices.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

// Sets environment variables while the object lives.
class Environment {
public:
    // Notes the old value before overwriting it. A variable that was unset is kept as none, so the
    // destructor can unset it again instead of leaving it empty.
    void set(const char* name, const QString& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.toLocal8Bit().constData(), 1);
    }
    ~Environment() {
        // Newest first, so a name set twice ends at its first value: going from A to B to C saves
        // A and B, and undoing gives B, then A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A file manager on the session bus that holds its answer to ShowItems until the test gives it.
class SlowFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // False tells Qt the message was not handled, so a call to another method is not held.
        if (message.member() != "ShowItems") return false;
        // With the reply marked as delayed, the caller hears nothing until the test sends one made
        // from the held message.
        message.setDelayedReply(true);
        held.push_back(message);
        return true;
    }
    std::vector<QDBusMessage> held;
};

// A file manager that is slow to answer costs the main loop nothing: the call returns at once,
// and the files reach it as the URIs it is given.
TEST(LinuxWorkspaceServices, ShowingFilesDoesNotWaitForTheFileManager) {
    SKIP_WITHOUT_DESKTOP();
    QDBusConnection bus = QDBusConnection::sessionBus();
    SlowFileManager manager;
    // The object goes up before the name, so whoever finds the name finds the object behind it
    // too.
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    QElapsedTimer call;
    call.start();
    EXPECT_TRUE(showItemsInFileManager({"/tmp/quendra folder/skill.md"}));
    // The manager has not answered yet, and the call allows it 5000 ms, so a function that waited
    // for it would overrun this bound.
    EXPECT_LT(call.elapsed(), 200);
    ASSERT_TRUE(waitUntil([&] { return !manager.held.empty(); }, 10));
    const QDBusMessage& asked = manager.held.front();
    ASSERT_EQ(asked.arguments().size(), 2);
    EXPECT_EQ(asked.arguments()[0].toStringList(), QStringList{"file:///tmp/quendra%20folder/skill.md"});
    // An ordinary reply is no error, so the folder is not handed to xdg-open as well.
    bus.send(asked.createReply());
    waitUntil([] { return false; }, 0.2);  // the answer is handled
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

TEST(LinuxWorkspaceServices, OpeningHandsTheExactTextToXdgOpenWithoutAShell) {
    SKIP_WITHOUT_DESKTOP();
    QTemporaryDir scratch;
    // xdg-open without a desktop environment and with no handler of its own gives web links to
    // $BROWSER: a recorder here.
    const QString recorder = scratch.filePath("browser");
    const QString received = scratch.filePath("received");
    {
        // The script writes to a ".part" file and renames it, so once `received` exists it is
        // complete and the wait below cannot catch half a line. The inner block closes the script
        // before anything runs it.
        QFile script(recorder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received + ".part' && mv '" + received + ".part' '" +
                      received + "'\n")
                         .toUtf8());
    }
    QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Declared after `scratch`, so the variables are restored before the folder they point into is
    // removed.
    Environment environment;
    // These point at folders nobody creates, which keeps the user's own handlers and settings out
    // of the test.
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        environment.set(name, scratch.filePath(name));
    environment.set("XDG_CURRENT_DESKTOP", "");
    environment.set("BROWSER", recorder);

    // Holds text that a shell would act on: "&" and ";" would cut the link, and "$(touch pwned)"
    // would create a file.
    const std::string link = "https://quendra.app/help?topic=links&x=$(touch pwned);`id`";
    ASSERT_TRUE(openWithDesktop(link));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(received); }, 10));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The script prints a newline after each argument, so the link followed by a single newline
    // also shows that it arrived as one argument.
    EXPECT_EQ(file.readAll().toStdString(), link + "\n");
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(openWithDesktop(""));
}

TEST(LinuxWorkspaceServices, LogindWakingIsPostedAsTheWorkspacesWakeNotification) {
    SKIP_WITHOUT_DESKTOP();
    // Declared before the watcher, which keeps a reference to it and is therefore destroyed first.
    foundation::NotificationCenter center;
    int wakes = 0;
    auto token = center.addObserver(appkit::workspaceDidWakeNotification, [&](const auto&) { ++wakes; });
    std::vector<std::string> reports;
    LogindWakeWatcher watcher(center, [&](const std::string& message) { reports.push_back(message); });
    ASSERT_TRUE(watcher.isWatching());
    EXPECT_TRUE(reports.empty());

    auto prepareForSleep = [](bool sleeping) {
        testing::emitFromMock(QDBusConnection::SystemBus, "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "PrepareForSleep", "b", {sleeping});
    };
    prepareForSleep(true);
    // Gives a wrongly posted notification time to arrive; without the pause the count would be
    // zero simply because the signal had not been delivered.
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(wakes, 0);  // going to sleep is not waking
    prepareForSleep(false);
    EXPECT_TRUE(waitUntil([&] { return wakes == 1; }));
    // A second round shows that the watcher goes on listening after its first wake.
    prepareForSleep(true);
    prepareForSleep(false);
    EXPECT_TRUE(waitUntil([&] { return wakes == 2; }));
}

TEST(LinuxWorkspaceServices, AnAppsIconIsItsDesktopFilesIconAsAPathOrInTheIconTheme) {
    SKIP_WITHOUT_DESKTOP();
    QTemporaryDir scratch;
    // A failed ASSERT inside this lambda, or the next one, leaves only the lambda; the test itself
    // goes on with the file missing.
    auto write = [&](const QString& relative, const QByteArray& text) {
        QDir().mkpath(QFileInfo(scratch.filePath(relative)).path());
        QFile file(scratch.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    auto writeSquare = [&](const QString& relative, int side, QColor colour) {
        QDir().mkpath(QFileInfo(scratch.filePath(relative)).path());
        QImage square(side, side, QImage::Format_RGBA8888);
        square.fill(colour);
        ASSERT_TRUE(square.save(scratch.filePath(relative)));
    };
    // Larger than the 32 pixels asked for below, so this case also covers scaling down.
    writeSquare("pictures/editor.png", 48, Qt::red);
    writeSquare("icons/hicolor/32x32/apps/org.example.Viewer.png", 32, Qt::blue);
    // The theme lookup goes by this index: without the directory listed here, the blue picture
    // would not be found by its name. hicolor is the theme icon lookups fall back to, so the
    // current theme need not be changed.
    write("icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    // The Icon line ends the file without a newline and must still be read whole.
    write("applications/editor.desktop", ("[Desktop Entry]\nIcon=" + scratch.filePath("pictures/editor.png")).toUtf8());
    write("applications/org.example.Viewer.desktop", "[Desktop Entry]\nIcon=org.example.Viewer\n");
    write("applications/unthemed.desktop", "[Desktop Entry]\nIcon=no-such-icon-anywhere\n");
    write("applications/plain.desktop", "[Desktop Entry]\nName=Plain\n");
    // The search paths belong to the whole process, so they are kept for the end of the test.
    const QStringList savedPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({scratch.filePath("icons")});

    DesktopFileIds desktopFiles({scratch.filePath("applications").toStdString()});
    struct Case {
        std::optional<std::string> id;
        std::optional<QColor> colour;  // none: no icon
    };
    const Case cases[] = {
        {"editor", QColor(Qt::red)},  // a file path
        {"org.example.Viewer", QColor(Qt::blue)},  // a name in the theme
        {"unthemed", std::nullopt},
        {"plain", std::nullopt},
        {"missing", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto icon = desktopFileIcon(desktopFiles, c.id, 32);
        // Stops at a case where only one side has an icon, so past the next line both the icon and
        // the expected colour exist.
        ASSERT_EQ(icon.has_value(), c.colour.has_value()) << c.id.value_or("no id");
        if (!icon) continue;
        EXPECT_EQ(icon->width, 32);
        EXPECT_EQ(icon->height, 32);
        ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
        // Four bytes a pixel, row by row: row 16, column 16 starts at byte (16 * 32 + 16) * 4 =
        // 2112. The middle is far from the edges, where scaling could blend colours.
        const uint8_t* middle = &icon->rgba[(16 * 32 + 16) * 4];
        EXPECT_EQ(QColor(middle[0], middle[1], middle[2], middle[3]), *c.colour) << *c.id;
    }
    QIcon::setThemeSearchPaths(savedPaths);
}

}  // namespace
}  // namespace qtdesktop

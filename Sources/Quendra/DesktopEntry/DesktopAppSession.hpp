#pragma once
// For the tests of the whole application on the servers of scripts/desktop-test: a home of its
// own (fresh XDG folders), the running instance started in it, later starts in the same session,
// its log, and its tray item as the fake tray host saw it register.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

namespace quendra::desktoptesting {

using qtdesktop::testing::callAndWait;
using qtdesktop::testing::mockCalls;
using qtdesktop::testing::nameHasOwner;
using qtdesktop::testing::waitUntil;

inline const QString instanceName = "app.quendra.Quendra";

inline uint processOf(const QString& busName) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    call << busName;
    return callAndWait(call).arguments().value(0).toUInt();
}

struct Finished {
    int status = -1;
    std::string standardOutput, standardError;
};

// The environment of an app on one of the desktops scripts/desktop-test starts beside sway:
// its Wayland socket, its session bus (with its portal), no X display.
inline QProcessEnvironment onDesktop(QProcessEnvironment environment, const char* display, const char* bus,
                              const QString& desktop) {
    environment.remove("DISPLAY");
    environment.insert("WAYLAND_DISPLAY", qEnvironmentVariable(display));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable(bus));
    environment.insert("XDG_CURRENT_DESKTOP", desktop);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("GDK_BACKEND", "wayland");
    return environment;
}

// A home of its own, the running instance started in it, and later starts in the same session.
class Session {
public:
    Session() {
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment_.insert(name, folder(name));
        environment_.insert("XDG_DATA_DIRS", folder("XDG_DATA_DIRS"));
        // The speech model's load never leaves the machine: both model sources are a closed port.
        environment_.insert("QUENDRA_MODELS", "http://127.0.0.1:9/");
        environment_.insert("QUENDRA_MODELS_FALLBACK", "http://127.0.0.1:9/");
    }
    ~Session() {
        if (first_.state() != QProcess::NotRunning) {
            first_.terminate();
            first_.waitForFinished(5000);
        }
    }

    QString folder(const QString& name) const {
        QString path = home_.filePath(name.toLower());
        QDir().mkpath(path);
        return path;
    }
    QProcessEnvironment& environment() { return environment_; }
    QProcess& first() { return first_; }

    // Starts the running instance; true once it owns the instance name on the bus.
    bool startFirst() {
        first_.setProcessEnvironment(environment_);
        first_.start(QUENDRA_EXECUTABLE, {});
        return waitUntil([&] { return first_.state() == QProcess::NotRunning || nameHasOwner(instanceName); }, 10) &&
               first_.state() == QProcess::Running;
    }

    Finished run(const QString& program, const QStringList& arguments) {
        QProcess later;
        later.setProcessEnvironment(environment_);
        later.start(program, arguments);
        Finished finished;
        if (!waitUntil([&] { return later.state() == QProcess::NotRunning; }, 20)) {
            later.kill();
            later.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not end";
            return finished;
        }
        finished.status = later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
        finished.standardOutput = later.readAllStandardOutput().toStdString();
        finished.standardError = later.readAllStandardError().toStdString();
        return finished;
    }

    std::string log() const {
        QFile file(QDir(folder("XDG_STATE_HOME")).filePath("Quendra/Quendra.log"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }
    bool logHas(const std::string& text, double seconds = 10) {
        return waitUntil([&] { return log().find(text) != std::string::npos; }, seconds);
    }
    // The user's stored settings before the first start, as JSON.
    void writeDefaults(const QByteArray& json) {
        QDir().mkpath(folder("XDG_CONFIG_HOME") + "/Quendra");
        QFile defaults(folder("XDG_CONFIG_HOME") + "/Quendra/defaults.json");
        if (!defaults.open(QIODevice::WriteOnly) || defaults.write(json) != json.size())
            ADD_FAILURE() << "could not write the settings";
    }

    // The build tree's desktop entry installed into the session's own data folder as the
    // handler of quendra: links, so xdg-open hands them to the instance.
    void installDesktopEntry() {
        const QString applications = QDir(folder("XDG_DATA_HOME")).filePath("applications");
        QDir().mkpath(applications);
        ASSERT_TRUE(QFile::copy(QString(QUENDRA_BUILD_TREE_APPLICATIONS) + "/quendra.desktop",
                                applications + "/quendra.desktop"));
        EXPECT_EQ(run("desktop-file-validate", {applications + "/quendra.desktop"}).status, 0);
        EXPECT_EQ(run("update-desktop-database", {applications}).status, 0);
        EXPECT_EQ(run("xdg-mime", {"default", "quendra.desktop", "x-scheme-handler/quendra"}).status, 0);
        Finished handler = run("xdg-mime", {"query", "default", "x-scheme-handler/quendra"});
        EXPECT_EQ(handler.standardOutput, "quendra.desktop\n");
    }

    // The build tree's icons installed into the session's own data folder, beside the hicolor
    // theme's index as the system's theme package puts it in a data folder of the system.
    void installIcons() {
        const QString icons = QDir(folder("XDG_DATA_HOME")).filePath("icons");
        EXPECT_EQ(run("cp", {"-r", QString(QUENDRA_BUILD_TREE_ICONS), icons}).status, 0);
        const QString theme = QDir(folder("XDG_DATA_DIRS")).filePath("icons/hicolor");
        QDir().mkpath(theme);
        EXPECT_TRUE(QFile::copy("/usr/share/icons/hicolor/index.theme", theme + "/index.theme"));
    }

    // A property of the tray item's StatusNotifierItem object.
    QVariant trayProperty(const QString& item, const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.kde.StatusNotifierItem") << QString(name);
        QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    // The bus name of the tray item the running instance registered; empty for none.
    QString trayItem() {
        QString found;
        waitUntil([&] {
            for (const auto& call : mockCalls("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                              "RegisterStatusNotifierItem"))
                if (processOf(call.value(0).toString()) == uint(first_.processId())) found = call.value(0).toString();
            return !found.isEmpty();
        }, 10);
        return found;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess first_;
};

// The accessibility tests' GTK window with one focused text field (its arguments: --text TEXT
// for that text all selected, --empty for none), which reports every change of its text; or
// another window of the same reports (`script`, in the source tree).
class TextFieldWindow {
public:
    explicit TextFieldWindow(const QStringList& arguments,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                             const QString& script = "Platform/ATSPI/testing/text_field_window.py") {
        process_.setProcessEnvironment(environment);
        process_.start("/usr/bin/python3", QStringList{QString(QUENDRA_SOURCE_TREE) + "/" + script} + arguments);
    }
    // Everything it printed so far.
    std::string output() {
        read();
        return output_.toStdString();
    }
    ~TextFieldWindow() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // True once the field has the keyboard focus.
    bool waitUntilReady() {
        return waitUntil([this] {
            read();
            return output_.contains("ready") || process_.state() == QProcess::NotRunning;
        }, 30) && output_.contains("ready");
    }
    // The field's text as it last reported it.
    std::string text() {
        read();
        const qsizetype at = output_.lastIndexOf("\ntext: ");
        if (at < 0) return {};
        const qsizetype end = output_.indexOf('\n', at + 1);
        return output_.mid(at + 7, end < 0 ? -1 : end - at - 7).toStdString();
    }
    bool waitForText(const std::string& text, double seconds) {
        return waitUntil([&] { return this->text() == text; }, seconds);
    }

private:
    void read() { output_ += process_.readAllStandardOutput(); }
    QProcess process_;
    QByteArray output_;
};

// What the user had copied before, offered on the X11 CLIPBOARD by xclip until destroyed.
class CopiedText {
public:
    explicit CopiedText(const std::string& text) : text_(text) {
        xclip_.start("xclip", {"-selection", "clipboard", "-quiet"});
        xclip_.waitForStarted();
        xclip_.write(QByteArray::fromStdString(text));
        xclip_.closeWriteChannel();
    }
    ~CopiedText() {
        xclip_.kill();
        xclip_.waitForFinished();
    }
    // True once the clipboard offers the text (again).
    bool onClipboard(double seconds = 5) const {
        return waitUntil([&] { return x11desktop::testing::readClipboard("UTF8_STRING") == text_; }, seconds);
    }

private:
    std::string text_;
    QProcess xclip_;
};

}  // namespace quendra::desktoptesting

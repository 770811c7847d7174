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

// What a wait for an event allows: other engineers' builds may load the machine heavily, and a
// wait that ends early on its event costs nothing when the machine is idle.
inline constexpr double underLoadSeconds = 120;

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
        return waitUntil([&] { return first_.state() == QProcess::NotRunning || nameHasOwner(instanceName); },
                         underLoadSeconds) &&
               first_.state() == QProcess::Running;
    }

    Finished run(const QString& program, const QStringList& arguments, double seconds = underLoadSeconds) {
        QProcess later;
        later.setProcessEnvironment(environment_);
        later.start(program, arguments);
        Finished finished;
        if (!waitUntil([&] { return later.state() == QProcess::NotRunning; }, seconds)) {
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
    bool logHas(const std::string& text, double seconds = underLoadSeconds) {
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
        }, underLoadSeconds);
        return found;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess first_;
};

// A test script in the source tree, run with the system's Python, that reports in lines on its
// standard output and takes commands in lines on its standard input.
class ReportingScript {
public:
    ReportingScript(const QString& script, const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start("/usr/bin/python3", QStringList{QString(QUENDRA_SOURCE_TREE) + "/" + script} + arguments);
    }
    ~ReportingScript() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Everything it printed so far.
    std::string output() {
        read();
        return output_.toStdString();
    }
    // True once it printed the line `line`, false when it ended first or the wait ran out.
    bool waitForLine(const QByteArray& line, double seconds = underLoadSeconds) {
        auto printed = [&] { return output_.startsWith(line + '\n') || output_.contains('\n' + line + '\n'); };
        return waitUntil([&] {
            read();
            return printed() || process_.state() == QProcess::NotRunning;
        }, seconds) && printed();
    }
    void tell(const QByteArray& command) { process_.write(command + '\n'); }
    // The last line it printed that starts with `prefix`, without the prefix; empty for none.
    std::string lastReported(const QByteArray& prefix) {
        read();
        const qsizetype at = output_.lastIndexOf('\n' + prefix);
        if (at < 0) return {};
        const qsizetype start = at + 1 + prefix.size();
        const qsizetype end = output_.indexOf('\n', start);
        return output_.mid(start, end < 0 ? -1 : end - start).toStdString();
    }

private:
    void read() { output_ += process_.readAllStandardOutput(); }
    QProcess process_;
    QByteArray output_ = "\n";  // so that every line, the first too, follows a line end
};

// The accessibility tests' GTK window with one focused text field (its arguments: --text TEXT
// for that text all selected, --empty for none), which reports every change of its text; or
// another window of the same reports (`script`, in the source tree).
class TextFieldWindow : public ReportingScript {
public:
    explicit TextFieldWindow(const QStringList& arguments,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                             const QString& script = "Platform/ATSPI/testing/text_field_window.py")
        : ReportingScript(script, arguments, environment) {}
    // True once the field has the keyboard focus.
    bool waitUntilReady() { return waitForLine("ready", 30); }
    // The field's text as it last reported it.
    std::string text() { return lastReported("text: "); }
    bool waitForText(const std::string& text, double seconds) {
        return waitUntil([&] { return this->text() == text; }, seconds);
    }
};

// GNOME's own clipboard, read through mutter's remote-desktop API as GNOME's remote-desktop
// server reads it (Platform/Wayland/testing/gnome_clipboard.py): what any app would paste.
class GnomeClipboard : public ReportingScript {
public:
    explicit GnomeClipboard(const QProcessEnvironment& environment)
        : ReportingScript("Platform/Wayland/testing/gnome_clipboard.py", {}, environment) {}
    bool waitUntilReady() { return waitForLine("ready"); }
    // Taps Shift until `window` says it has the keyboard focus; true once it does.
    template <typename Window>
    bool focus(Window& window) {
        return waitUntil([&] {
            tell("tap");
            return window.waitForLine("focused", 1);
        }, underLoadSeconds);
    }
    // The clipboard's text, "(nothing)" when it holds none; empty when it could not be read.
    std::string read() {
        const size_t before = output().size();
        tell("paste");
        waitUntil([&] { return output().find("\nclipboard: ", before - 1) != std::string::npos; }, underLoadSeconds);
        return output().find("\nclipboard: ", before - 1) == std::string::npos ? std::string() : lastReported("clipboard: ");
    }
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

/*
 * Gives the tests their access to the headless compositors: it reads the sockets from environment
 * variables, runs command-line tools against sway and turns their output into strings, rectangles
 * and images. Whatever runs on sway takes its environment from swayEnvironment(). Waits go mostly
 * through waitUntil, which keeps the main loop turning. FakePortal and SwayTerminal each own a
 * child process, start it in the constructor and end it in the destructor.
 */
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <gtest/gtest.h>

namespace waylanddesktop::testing {
namespace {

// An unset variable reads as an empty string, since a std::string cannot be built from the null
// getenv returns.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Searches depth first, tiled children before floating ones. A focused node without an app_id
// yields an empty string, which the caller takes as not found, so the search goes on with its
// siblings.
std::string focusedAppId(const QJsonObject& node) {
    if (node.value("focused").toBool()) return node.value("app_id").toString().toStdString();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray()) {
            std::string found = focusedAppId(child.toObject());
            if (!found.empty()) return found;
        }
    return {};
}

// Waits with the main loop turning for a started program to end; whether it exited 0 in time
// (else it is killed).
bool succeeds(QProcess& process, double seconds) {
    if (!qtdesktop::testing::waitUntil([&] { return process.state() == QProcess::NotRunning; }, seconds)) {
        process.kill();
        // Reaps the killed program, so the caller's QProcess is not destroyed while it still runs.
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

std::string swayDisplay() { return variable("QUENDRA_TEST_SWAY_DISPLAY"); }

QProcessEnvironment swayEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WAYLAND_DISPLAY", QString::fromStdString(swayDisplay()));
    environment.insert("SWAYSOCK", QString::fromStdString(variable("QUENDRA_TEST_SWAYSOCK")));
    // Without DISPLAY a toolkit that speaks both protocols cannot fall back to an X server.
    environment.remove("DISPLAY");
    return environment;
}
std::string westonDisplay() { return variable("QUENDRA_TEST_WESTON_DISPLAY"); }

std::string runOnSway(const QString& program, const QStringList& arguments, const QByteArray& input, double seconds) {
    return qtdesktop::testing::runProgram(program, arguments, swayEnvironment(), input, seconds);
}

std::optional<std::string> pasteFromSway(const QString& type) {
    QProcess paste;
    paste.setProcessEnvironment(swayEnvironment());
    // wl-paste may add a newline of its own; --no-newline keeps the bytes as they were offered.
    paste.start("wl-paste", {"--no-newline", "--type", type});
    if (!succeeds(paste, 5)) return std::nullopt;
    return paste.readAllStandardOutput().toStdString();
}

std::string swayFocusedAppId() {
    const std::string tree = runOnSway("swaymsg", {"--raw", "-t", "get_tree"});
    // Output that is not a JSON object parses to an empty one, which gives an empty id.
    return focusedAppId(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
}

QRect swayOutputRect() {
    const std::string outputs = runOnSway("swaymsg", {"--raw", "-t", "get_outputs"});
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(outputs)).array();
    if (list.isEmpty()) return {};
    const QJsonObject rect = list.first().toObject().value("rect").toObject();
    return QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                 rect.value("height").toInt());
}

QImage swayScreenshot() {
    QTemporaryDir dir;
    const QString file = dir.filePath("output.png");
    QProcess grim;
    grim.setProcessEnvironment(swayEnvironment());
    grim.start("grim", {"-t", "png", file});
    if (!succeeds(grim, 10)) return {};
    // The image is read into memory here, before dir deletes the file on return.
    return QImage(file);
}

namespace {

bool portalOnBus() { return qtdesktop::testing::nameHasOwner("org.freedesktop.portal.Desktop"); }

}  // namespace

FakePortal::FakePortal(const QString& parameters) {
    const QString source = qEnvironmentVariable("QUENDRA_SOURCE_DIR");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString fake = source + "/scripts/desktop-fakes/portal_desktop.py";
    process_.start("/usr/bin/python3", {"-m", "dbusmock", "--template", fake, "--parameters", parameters});
    // A running process is not enough: the portal counts as started once its name has an owner on
    // the bus.
    started_ = qtdesktop::testing::waitUntil(portalOnBus, 10);
}

FakePortal::~FakePortal() {
    process_.terminate();
    process_.waitForFinished(5000);
    // Waits for the name to leave the bus; otherwise the next FakePortal could take the old owner
    // for its own and report started too early.
    qtdesktop::testing::waitUntil([] { return !portalOnBus(); }, 5);
}

SwayTerminal::SwayTerminal() : process_(std::make_unique<QProcess>()) {
    const QString log = dir_.filePath("received");
    QProcessEnvironment environment = swayEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    // A relative WAYLAND_DISPLAY would be looked up in this private folder, so the socket must be
    // an absolute path.
    environment.insert("XDG_RUNTIME_DIR", dir_.path());
    environment.insert("XDG_CONFIG_HOME", dir_.path());  // foot's own defaults: Ctrl+Shift+V pastes
    process_->setProcessEnvironment(environment);
    // The log path follows the script, so sh sees it as $0. Raw mode passes control bytes through
    // unchanged, and bs=1 writes each byte as it arrives instead of holding back a block.
    process_->start("foot", {"sh", "-c", "stty raw -echo; exec dd bs=1 of=\"$0\" 2>/dev/null", log});
    if (!process_->waitForStarted(5000)) return;
    // Ready once its shell has made the log and sway has given it the focus.
    started_ = qtdesktop::testing::waitUntil([&] { return QFile::exists(log) && swayFocusedAppId() == "foot"; }, 10);
}

SwayTerminal::~SwayTerminal() {
    process_->kill();
    process_->waitForFinished(2000);
}

// A log that does not exist yet reads as empty, so this can be polled from the start.
std::string SwayTerminal::received() const {
    QFile file(dir_.filePath("received"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Rereads the whole log at each poll and matches anywhere in it, so text received before the call
// counts too.
bool SwayTerminal::waitForReceived(const std::string& text, double seconds) const {
    return qtdesktop::testing::waitUntil([&] { return received().find(text) != std::string::npos; }, seconds);
}

}  // namespace waylanddesktop::testing

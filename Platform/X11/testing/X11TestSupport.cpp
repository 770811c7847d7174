#include "Platform/X11/testing/X11TestSupport.hpp"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace x11desktop::testing {

std::string runTool(const QString& program, const QStringList& arguments, double seconds) {
    return qtdesktop::testing::runProgram(program, arguments, QProcessEnvironment::systemEnvironment(), {}, seconds);
}

std::optional<std::string> readClipboard(const QString& target, double seconds) {
    return readSelection("clipboard", target, seconds);
}

std::optional<std::string> readSelection(const QString& selection, const QString& target, double seconds) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", selection, "-o", "-t", target});
    if (!qtdesktop::testing::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, seconds)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
    return xclip.readAllStandardOutput().toStdString();
}

OtherApp::~OtherApp() { stop(); }

void OtherApp::stop() {
    if (process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(2000);
}

bool OtherApp::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    process_->setProcessEnvironment(environment);
    process_->start(program, arguments);
    if (!process_->waitForStarted(5000)) return false;
    const std::string found = runTool(
        "xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(process_->processId())});
    if (found.empty()) return false;
    window_ = std::stoul(found.substr(0, found.find('\n')));
    return true;
}

int OtherApp::pid() const { return int(process_->processId()); }

void OtherApp::focus() const {
    const QString window = QString::number(window_);
    runTool("xdotool", {"windowraise", window, "windowfocus", "--sync", window});
}

LoggingTerminal::LoggingTerminal() {
    const QString log = dir_.filePath("received");
    // A stock xterm, as users run it: no resources of ours, so only Shift+Insert pastes, and it
    // pastes the primary selection. A UTF-8 terminal whatever the test's own locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    const bool shown =
        start("xterm",
              {"-e", "sh", "-c", "stty raw -echo; exec dd bs=1 of=\"$0\" 2>/dev/null", log},
              environment);
    // The terminal is raw once its shell has made the log (dd runs after stty), which on a
    // loaded machine may take a while.
    ready_ = shown && qtdesktop::testing::waitUntil([&] { return QFile::exists(log); }, 30);
}

std::string LoggingTerminal::received() const {
    QFile file(dir_.filePath("received"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool LoggingTerminal::waitForReceived(const std::string& piece, double seconds) const {
    return qtdesktop::testing::waitUntil([&] { return received().find(piece) != std::string::npos; }, seconds);
}

}  // namespace x11desktop::testing

namespace x11desktop::testing {

TextFieldApp::TextFieldApp() { start(QUENDRA_X11_TEST_APP, {"text-field"}, QProcessEnvironment::systemEnvironment()); }

std::string TextFieldApp::text() {
    // One line per change: the last whole line is the text now.
    while (process_->canReadLine()) text_ = process_->readLine().chopped(1).toStdString();
    return text_;
}

bool TextFieldApp::waitForText(const std::string& text, double seconds) {
    return qtdesktop::testing::waitUntil([&] { return this->text() == text; }, seconds);
}

TwoTypeClipboardOwner::TwoTypeClipboardOwner(const std::string& text, const std::string& png) {
    QFile image(dir_.filePath("image.png"));
    if (!image.open(QIODevice::WriteOnly) || image.write(png.data(), qint64(png.size())) != qint64(png.size()))
        return;
    image.close();
    process_.start(QUENDRA_X11_TEST_APP, {"clipboard-owner", QString::fromStdString(text), image.fileName()});
    owned_ = qtdesktop::testing::waitUntil(
        [&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10) &&
             process_.readLine() == "owned\n";
}

TwoTypeClipboardOwner::~TwoTypeClipboardOwner() {
    process_.kill();
    process_.waitForFinished(2000);
}

ClipboardManager::ClipboardManager() {
    process_.start(QUENDRA_X11_CLIPBOARD_MANAGER, {});
    ready_ = qtdesktop::testing::waitUntil(
        [&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10) &&
             process_.readLine() == "ready\n";
}

ClipboardManager::~ClipboardManager() {
    process_.kill();
    process_.waitForFinished(2000);
}

bool ClipboardManager::waitForSave(double seconds) {
    return qtdesktop::testing::waitUntil(
        [&] { return process_.canReadLine() && process_.readLine().startsWith("saved "); }, seconds);
}

std::string pngImage(int seed) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace x11desktop::testing

#include "Platform/X11/testing/X11TestSupport.hpp"

#include <QFile>
#include <gtest/gtest.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace x11desktop::testing {

std::string runTool(const QString& program, const QStringList& arguments, double seconds) {
    return qtdesktop::testing::runProgram(program, arguments, QProcessEnvironment::systemEnvironment(), {}, seconds);
}

std::optional<std::string> readClipboard(const QString& target, double seconds) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
    if (!qtdesktop::testing::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, seconds)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
    return xclip.readAllStandardOutput().toStdString();
}

LoggingTerminal::LoggingTerminal() : process_(std::make_unique<QProcess>()) {
    const QString log = dir_.filePath("received");
    // Ctrl+Shift+V pastes the clipboard, as in the common terminals (xterm's own default is
    // Shift+Insert for the primary selection).
    // A UTF-8 terminal whatever the test's own locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process_->setProcessEnvironment(environment);
    process_->start("xterm", {"-xrm", "XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)",
                              "-e", "sh", "-c", "stty raw -echo; exec dd bs=1 of=\"$0\" 2>/dev/null", log});
    if (!process_->waitForStarted(5000)) return;
    const std::string found =
        runTool("xdotool", {"search", "--sync", "--pid", QString::number(process_->processId())});
    if (found.empty()) return;
    window_ = std::stoul(found.substr(0, found.find('\n')));
    // The terminal is ready once its shell has made the log.
    qtdesktop::testing::waitUntil([&] { return QFile::exists(log); });
}

LoggingTerminal::~LoggingTerminal() {
    process_->kill();
    process_->waitForFinished(2000);
}

int LoggingTerminal::pid() const { return int(process_->processId()); }

void LoggingTerminal::focus() const { runTool("xdotool", {"windowfocus", "--sync", QString::number(window_)}); }

std::string LoggingTerminal::received() const {
    QFile file(dir_.filePath("received"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool LoggingTerminal::waitForReceived(const std::string& piece, double seconds) const {
    return qtdesktop::testing::waitUntil([&] { return received().find(piece) != std::string::npos; }, seconds);
}

}  // namespace x11desktop::testing

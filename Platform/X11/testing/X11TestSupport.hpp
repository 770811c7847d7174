#pragma once
// For the X11 desktop tests: running the X tools (xdotool, xclip, xset) while the main loop
// turns, so this process keeps reading its own X events, and an xterm whose terminal writes
// every byte it is sent to a log, raw, so a test can read what reached it.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

namespace x11desktop::testing {

// Runs a program to its end with the main loop turning; its standard output, trimmed. Fails the
// test when it does not exit 0 within the time.
std::string runTool(const QString& program, const QStringList& arguments, double seconds = 10);

// The CLIPBOARD's data of one target as xclip reads it; none while nobody offers it.
std::optional<std::string> readClipboard(const QString& target, double seconds = 5);

class LoggingTerminal {
public:
    LoggingTerminal();  // starts the xterm and waits for its window; check started()
    ~LoggingTerminal();
    bool started() const { return window_ != 0; }
    unsigned long window() const { return window_; }
    int pid() const;
    void focus() const;
    // What the terminal received so far.
    std::string received() const;
    bool waitForReceived(const std::string& piece, double seconds = 5) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    unsigned long window_ = 0;
};

}  // namespace x11desktop::testing

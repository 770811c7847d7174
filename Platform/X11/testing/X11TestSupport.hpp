#pragma once
// For the X11 desktop tests: running the X tools (xdotool, xclip, xset) while the main loop
// turns, so this process keeps reading its own X events; an xterm whose terminal writes every
// byte it is sent to a log, raw, so a test can read what reached it; and two Qt applications of
// their own process (x11-test-app): one owning the clipboard with a text and an image at once,
// one with a text field.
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

// The data of one target of a selection ("clipboard", "primary") as xclip reads it; none while
// nobody offers it.
std::optional<std::string> readSelection(const QString& selection, const QString& target, double seconds = 5);
// The CLIPBOARD's.
std::optional<std::string> readClipboard(const QString& target, double seconds = 5);

// Another application's window: its process, its (first visible) top-level window.
class OtherApp {
public:
    ~OtherApp();
    bool started() const { return window_ != 0; }
    unsigned long window() const { return window_; }
    int pid() const;
    // Raises the window and gives it the keyboard focus.
    void focus() const;

protected:
    // Starts the program and waits for its window; false when either did not come.
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    void stop();  // ends the program; again does nothing
    std::unique_ptr<QProcess> process_ = std::make_unique<QProcess>();
    unsigned long window_ = 0;
};

// A stock xterm (no resources of ours: Shift+Insert pastes the primary selection) whose raw
// terminal logs each byte it gets.
class LoggingTerminal : public OtherApp {
public:
    LoggingTerminal();  // starts the xterm and waits for its window and its raw terminal; check started()
    ~LoggingTerminal() { stop(); }  // before its log goes
    // Its window is there and its terminal is raw (a key typed before would reach the log
    // cooked: Return as a line feed).
    bool started() const { return OtherApp::started() && ready_; }
    // What the terminal received so far.
    std::string received() const;
    // Whether `piece` arrived within the time: on a loaded machine the way through xterm, its
    // terminal and the log can take several seconds.
    bool waitForReceived(const std::string& piece, double seconds = 30) const;

private:
    QTemporaryDir dir_;
    bool ready_ = false;
};

// A Qt window with one text field (Ctrl+V pastes there, Ctrl+Shift+V does not).
class TextFieldApp : public OtherApp {
public:
    TextFieldApp();  // check started()
    // The field's text now, as the application last reported it.
    std::string text();
    bool waitForText(const std::string& text, double seconds = 5);

private:
    std::string text_;
};

// Owns CLIPBOARD with `text` (UTF8_STRING, text/plain, ...) and `png` (image/png) from one
// application until it is destroyed or another owner takes over; check started().
class TwoTypeClipboardOwner {
public:
    TwoTypeClipboardOwner(const std::string& text, const std::string& png);
    ~TwoTypeClipboardOwner();
    bool started() const { return owned_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool owned_ = false;
};

// A clipboard manager of its own process (x11-clipboard-manager) owning CLIPBOARD_MANAGER: it
// saves the CLIPBOARD's text when an application asks it to before quitting (SAVE_TARGETS) and
// offers the text from then on; check started().
class ClipboardManager {
public:
    ClipboardManager();
    ~ClipboardManager();
    bool started() const { return ready_; }
    // True once it saved a text for a quitting owner.
    bool waitForSave(double seconds = 5);

private:
    QProcess process_;
    bool ready_ = false;
};

// A small real PNG image (Qt's encoder), different for each `seed`.
std::string pngImage(int seed);

}  // namespace x11desktop::testing

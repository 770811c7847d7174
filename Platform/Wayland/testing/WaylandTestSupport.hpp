#pragma once
// For the Wayland desktop tests: the headless compositors scripts/desktop-test starts (sway with
// every protocol the backends use, weston with none), their tools run with the main loop
// turning, and a Wayland terminal (foot) that writes every byte it is sent to a log, raw, so a
// test can read what reached it.
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace waylanddesktop::testing {

// The compositors' sockets (absolute paths); empty when scripts/desktop-test did not start them.
std::string swayDisplay();
std::string westonDisplay();
// This process's environment for a client of sway (WAYLAND_DISPLAY, SWAYSOCK, no DISPLAY).
QProcessEnvironment swayEnvironment();

// Runs a program against sway to its end with the main loop turning, with `input` on its
// standard input; its standard output. Fails the test when it does not exit 0 in time.
std::string runOnSway(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      double seconds = 10);
// The sway clipboard's data of one type as wl-paste reads it; none while nobody offers it.
std::optional<std::string> pasteFromSway(const QString& type = "text/plain;charset=utf-8");
// The app id of sway's focused window; empty when none has the focus.
std::string swayFocusedAppId();
// Sway's (first) output in its layout, and what it shows now (grim's screenshot); a null image
// when grim fails.
QRect swayOutputRect();
QImage swayScreenshot();

// The fake desktop portal (scripts/desktop-fakes/portal_desktop.py) on the session bus for as
// long as the object lives; `parameters` is the template's JSON ("{\"bind_response\": 1}").
class FakePortal {
public:
    explicit FakePortal(const QString& parameters = "{}");
    ~FakePortal();
    bool started() const { return started_; }

private:
    QProcess process_;
    bool started_ = false;
};

class SwayTerminal {
public:
    SwayTerminal();  // starts foot on sway and waits until it has the focus; check started()
    ~SwayTerminal();
    bool started() const { return started_; }
    int64_t pid() const { return process_->processId(); }
    std::string received() const;
    bool waitForReceived(const std::string& text, double seconds = 5) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    bool started_ = false;
};

}  // namespace waylanddesktop::testing

#define SKIP_WITHOUT_SWAY()                                                    \
    if (!::qtdesktop::testing::haveDesktop() || ::waylanddesktop::testing::swayDisplay().empty()) \
    GTEST_SKIP() << "needs the headless sway of scripts/desktop-test"
#define SKIP_WITHOUT_WESTON()                                                    \
    if (!::qtdesktop::testing::haveDesktop() || ::waylanddesktop::testing::westonDisplay().empty()) \
    GTEST_SKIP() << "needs the headless weston of scripts/desktop-test"

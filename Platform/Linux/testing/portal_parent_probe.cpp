// For the desktop tests of the portal's parent window on a real compositor (a process of its
// own, since Qt's platform is chosen once per process): shows a window on the compositor of
// WAYLAND_DISPLAY, prints "parent: <portal parent window>" once it is on screen, then asks the
// session bus's desktop portal for key posting, whose Start carries that parent, and prints
// "posting: allowed" once the portal allowed it, or "posting: refused" after 10 s.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "Platform/Linux/PortalParentWindow.hpp"
#include "Platform/Wayland/PortalKeyPoster.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    auto log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    QWidget window;
    window.setWindowTitle("Portal parent");
    window.resize(320, 200);
    window.show();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QApplication::exit(1); });
    deadline.start(10000);
    while (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        if (!deadline.isActive()) return 1;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    std::printf("parent: %s\n", qtdesktop::portalParentWindow(log).c_str());
    std::fflush(stdout);
    waylanddesktop::PortalKeyPoster poster(log, {1, {}, {}, [log] { return qtdesktop::portalParentWindow(log); }});
    poster.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poster] {
        if (!poster.ready()) return;
        std::printf("posting: allowed\n");
        std::fflush(stdout);
        QApplication::exit(0);
    });
    poll.start(50);
    const int status = QApplication::exec();
    if (status != 0) std::printf("posting: refused\n");
    return status;
}

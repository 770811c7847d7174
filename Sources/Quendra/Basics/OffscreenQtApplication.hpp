#pragma once
// The one Qt application of a test program or a self-test run, drawing off screen, made on first
// use unless the process already has one. Views and text layout need one; a process may make
// only one.
#include <QApplication>

namespace quendra::testing {

inline QApplication& offscreenQtApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 3;
    static char name[] = "Quendra";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
    return *app;
}

}  // namespace quendra::testing

#pragma once
// For tests: the one Qt application of a test program, drawing off screen, made on first use.
// Views and text layout need one; a program may make only one.
#include <QApplication>
#include <cstdlib>

namespace quendra::testing {

inline QApplication& offscreenQtApplication() {
    static int argc = 1;
    static char name[] = "QuendraAppTests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace quendra::testing

#pragma once
// For the desktop tests: whether the servers of scripts/desktop-test are there (a display and
// a session bus), and calls on the session bus made from a second connection whose replies are
// awaited while the main loop runs, so this process's own services can answer them.
#include <QDBusMessage>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>

namespace qtdesktop::testing {

bool haveDesktop();

// Runs the main loop (Qt's) until `done` or the time is up.
bool waitUntil(const std::function<bool()>& done, double seconds = 5);

QDBusMessage callAndWait(const QDBusMessage& call, double seconds = 5);

// The arguments of every call of `method` a python3-dbusmock fake received, oldest first.
std::vector<QVariantList> mockCalls(const QString& service, const QString& path, const QString& method);

}  // namespace qtdesktop::testing

#define SKIP_WITHOUT_DESKTOP()                   \
    if (!::qtdesktop::testing::haveDesktop()) \
    GTEST_SKIP() << "needs the display and session bus of scripts/desktop-test"

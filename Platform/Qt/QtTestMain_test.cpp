// The desktop tests' entry: one QApplication for the whole program, whose event loop drives
// the main loop, made only when the servers are there (elsewhere every test skips).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusArgument>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/QtDesktop.hpp"
#include "Platform/Qt/QtRunLoopDriver.hpp"
#include "Platform/Qt/QtTestSupport.hpp"

namespace qtdesktop::testing {
bool desktopPresent = false;  // set by main

bool haveDesktop() { return desktopPresent; }

bool waitUntil(const std::function<bool()>& done, double seconds) {
    return foundation::RunLoop::main().runUntil(done, seconds);
}

QDBusMessage callAndWait(const QDBusMessage& call, double seconds) {
    static QDBusConnection probe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "test probe");
    QDBusPendingCallWatcher pending(probe.asyncCall(call, static_cast<int>(seconds * 1000)));
    // The reply lands on the bus's own thread; the watcher's signal is what wakes this one.
    bool finished = false;
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, [&] { finished = true; });
    waitUntil([&] { return finished || pending.isFinished(); }, seconds + 1);
    return pending.reply();
}

std::vector<QVariantList> mockCalls(const QString& service, const QString& path, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Mock", "GetMethodCalls");
    call << method;
    QDBusMessage reply = callAndWait(call);
    std::vector<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return calls;
    // a(tav): the time of each call and its arguments
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            arguments << value.variant();
        }
        list.endArray();
        list.endStructure();
        calls.push_back(arguments);
    }
    list.endArray();
    return calls;
}

}  // namespace qtdesktop::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> application;
    std::unique_ptr<qtdesktop::QtRunLoopDriver> driver;
    if (qtdesktop::graphicalSessionAvailable() && std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        application = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        driver = std::make_unique<qtdesktop::QtRunLoopDriver>(foundation::RunLoop::main());
        qtdesktop::testing::desktopPresent = QDBusConnection::sessionBus().isConnected();
    }
    int status = RUN_ALL_TESTS();
    driver.reset();
    return status;
}

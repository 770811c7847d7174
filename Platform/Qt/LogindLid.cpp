#include "Platform/Qt/LogindLid.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace qtdesktop {

std::optional<bool> logindLidClosed() {
    if (!QCoreApplication::instance()) return std::nullopt;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.freedesktop.login1.Manager") << QString("LidClosed");
    QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 1000);
    if (!reply.isValid()) return std::nullopt;
    QVariant value = reply.value().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

}  // namespace qtdesktop

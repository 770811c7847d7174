#include "Platform/Wayland/PortalInterfaces.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace waylanddesktop::portal {

std::optional<uint32_t> interfaceVersion(const char* interface, double timeoutSeconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, objectPath, "org.freedesktop.DBus.Properties", "Get");
    get << QString(interface) << QString("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, int(timeoutSeconds * 1000));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    bool ok = false;
    const uint version = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
    if (!ok) return std::nullopt;
    return uint32_t(version);
}

}  // namespace waylanddesktop::portal

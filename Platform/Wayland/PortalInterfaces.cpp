/*
 * Asks the portal for the version of several interfaces at once: the Get calls all go out before
 * the first reply is awaited, and the replies are then read in the same order. Result and
 * interface share an index, and a slot without a usable answer stays empty.
 */
#include "Platform/Wayland/PortalInterfaces.hpp"

#include "Platform/Qt/BusConnection.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace waylanddesktop::portal {

std::vector<std::optional<uint32_t>> interfaceVersions(const std::vector<const char*>& interfaces,
                                                       double timeoutSeconds, const std::string& busAddress) {
    std::vector<std::optional<uint32_t>> versions(interfaces.size());
    QDBusConnection bus = qtdesktop::busConnection(busAddress, QDBusConnection::SessionBus, "portal-probe");
    if (!bus.isConnected()) return versions;
    std::vector<QDBusPendingCall> asked;
    for (const char* interface : interfaces) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, objectPath, "org.freedesktop.DBus.Properties", "Get");
        get << QString(interface) << QString("version");
        // Each call's time runs from its sending, so the calls wait side by side; 0.5 s becomes
        // 500 ms.
        asked.push_back(bus.asyncCall(get, int(timeoutSeconds * 1000)));
    }
    for (size_t index = 0; index < asked.size(); ++index) {
        asked[index].waitForFinished();
        const QDBusMessage reply = asked[index].reply();
        // A timeout or a missing interface arrives as an error message and leaves its slot empty.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
        bool ok = false;
        // Get wraps the value in a variant, hence the two steps to the number.
        const uint version = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
        if (ok) versions[index] = uint32_t(version);
    }
    return versions;
}

}  // namespace waylanddesktop::portal

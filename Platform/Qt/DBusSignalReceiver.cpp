/*
 * Checks who is calling before handing arguments on: the bus daemon, not the caller, supplies the
 * user id.
 */
#include "Platform/Qt/DBusSignalReceiver.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <unistd.h>

namespace qtdesktop {

void InstanceService::HandleArguments(const QStringList& arguments) {
    if (!calledFromDBus()) return;
    QDBusConnectionInterface* bus = connection().interface();
    QDBusReply<uint> uid = bus ? bus->serviceUid(message().service()) : QDBusReply<uint>();
    // A failed lookup counts as a foreign user.
    if (!uid.isValid() || uid.value() != uint(getuid())) {
        sendErrorReply(QDBusError::AccessDenied, "only this user's session may hand arguments over");
        return;
    }
    QDBusReply<uint> pid = bus->servicePid(message().service());
    // A missing process id does not stop delivery; the callback then gets nullopt.
    if (received) received(arguments, pid.isValid() ? std::optional<int32_t>(int32_t(pid.value())) : std::nullopt);
}

}  // namespace qtdesktop

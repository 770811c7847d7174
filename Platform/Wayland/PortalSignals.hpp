#pragma once
// The QObject that QtDBus hands portal messages to (slots need moc), and the portal's shortcut
// list type a(sa{sv}) with its marshalling. Private to this folder: it includes Qt.
#include <QDBusArgument>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <functional>

namespace waylanddesktop {

class PortalMessageReceiver final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QDBusMessage&)> received;
public slots:
    void receive(const QDBusMessage& message) {
        if (received) received(message);
    }
};

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

}  // namespace waylanddesktop

Q_DECLARE_METATYPE(waylanddesktop::PortalShortcut)

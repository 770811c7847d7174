#pragma once
// The desktop portal's side of our portal clients: the QObject that QtDBus hands portal
// messages to (slots need moc), requests answered through Request.Response, and the portal's
// shortcut list type a(sa{sv}) with its marshalling. Private to this folder: it includes Qt.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace waylanddesktop {

class PortalMessageReceiver final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QDBusMessage&)> received;
public Q_SLOTS:
    void receive(const QDBusMessage& message) {
        if (received) received(message);
    }
};

// One client's calls on the portal. A request's Request.Response is listened for before the
// call, on the path the portal will answer on (the caller's unique name and the handle token).
// Nothing handed to it runs after it is gone.
class PortalRequests {
public:
    // `failed` hears a call the portal refused outright ("<method> failed: <error>").
    explicit PortalRequests(std::function<void(const std::string&)> failed);
    ~PortalRequests();
    PortalRequests(const PortalRequests&) = delete;
    PortalRequests& operator=(const PortalRequests&) = delete;

    bool connected() const { return bus_.isConnected(); }
    QString token();
    // Calls `method` of `interface` with `arguments` and then `options` (given a handle token);
    // `answered` gets the response's code and results.
    void request(const char* interface, const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint code, const QVariantMap& results)> answered);
    // An interface's CreateSession with `options` (a session_handle_token among them is kept, else
    // one is made); `made` gets the code and the session's object path.
    void createSession(const char* interface, std::function<void(uint code, const QString& session)> made,
                       QVariantMap options = {});
    // A call whose answer carries nothing; `replied` (when given) hears that it came, an error
    // too.
    void send(const char* interface, const QString& method, const QList<QVariant>& arguments,
              std::function<void()> replied = {});
    // The same call, waited for (at most `milliseconds`): for what must reach the desktop before
    // this process goes on or ends.
    void sendAndWait(const char* interface, const QString& method, const QList<QVariant>& arguments,
                     int milliseconds);
    void listen(const char* interface, const char* signal, std::function<void(const QDBusMessage&)> handler);

private:
    PortalMessageReceiver* receiver(std::function<void(const QDBusMessage&)> handler);
    void listenAt(const QString& path, std::function<void(const QDBusMessage&)> handler);

    QDBusConnection bus_ = QDBusConnection::sessionBus();
    std::function<void(const std::string&)> failed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<PortalMessageReceiver>> receivers_;
};

// What a response's code means.
std::string portalResponseReason(uint code);

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

}  // namespace waylanddesktop

Q_DECLARE_METATYPE(waylanddesktop::PortalShortcut)

/*
 * Sends calls to the desktop portal over the session bus and turns what comes back into callbacks.
 * A request has two answers: the method's own reply, seen by a pending-call watcher, and a later
 * Response signal, which reaches the handler through a receiver held in receivers_. Session
 * creation is built on such a request, while the plain sends look at the reply at most. The
 * watchers outlive the client, so they check alive_ before touching it. Except for the blocking
 * send, answers arrive only while Qt's event loop runs.
 */
#include "Platform/Wayland/PortalSignals.hpp"

#include <atomic>

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Wayland/PortalInterfaces.hpp"

namespace waylanddesktop {

PortalRequests::PortalRequests(std::function<void(const std::string&)> failed) : failed_(std::move(failed)) {}

// Watchers still waiting for a reply are not owned here; they hold weak pointers to alive_, which
// expire with this object. Emptying each receiver's function makes a message delivered from here
// on do nothing.
PortalRequests::~PortalRequests() {
    *alive_ = false;
    for (auto& receiver : receivers_) receiver->received = nullptr;
}

// Counted for the whole process: two clients' requests or sessions never share a path.
QString PortalRequests::token() {
    static std::atomic<int> next{0};
    return QString("quendra%1").arg(++next);
}

// The receivers are held by unique_ptr, so growth of the vector does not move the QObjects the bus
// is connected to. Each stays until the client is destroyed.
PortalMessageReceiver* PortalRequests::receiver(std::function<void(const QDBusMessage&)> handler) {
    receivers_.push_back(std::make_unique<PortalMessageReceiver>());
    receivers_.back()->received = std::move(handler);
    return receivers_.back().get();
}

void PortalRequests::listenAt(const QString& path, std::function<void(const QDBusMessage&)> handler) {
    bus_.connect(portal::service, path, portal::request, "Response", receiver(std::move(handler)),
                 SLOT(receive(QDBusMessage)));
}

void PortalRequests::listen(const char* interface, const char* signal,
                            std::function<void(const QDBusMessage&)> handler) {
    bus_.connect(portal::service, portal::objectPath, interface, signal, receiver(std::move(handler)),
                 SLOT(receive(QDBusMessage)));
}

void PortalRequests::request(const char* interface, const QString& method, QList<QVariant> arguments,
                             QVariantMap options, std::function<void(uint, const QVariantMap&)> answered) {
    const QString handleToken = token();
    options.insert("handle_token", handleToken);
    arguments << options;
    // Shared by the copies of onResponse, since two paths may end up connected: only the first
    // complete Response calls `answered`. It is set before that call, so a handler that runs the
    // event loop cannot be entered twice.
    auto done = std::make_shared<bool>(false);
    auto onResponse = [answered = std::move(answered), done](const QDBusMessage& message) {
        if (*done || message.arguments().size() < 2) return;
        *done = true;
        QVariantMap results;
        // QtDBus leaves the a{sv} argument marshalled, so it has to be read out into the map here.
        message.arguments().at(1).value<QDBusArgument>() >> results;
        answered(message.arguments().at(0).toUInt(), results);
    };
    // The caller's unique name without its colon, dots as underscores, then the token.
    const QString sender = bus_.baseService().mid(1).replace('.', '_');
    // With the unique name ":1.42" and the token "quendra2", the path ends in
    // "/request/1_42/quendra2".
    const QString expected = QString(portal::objectPath) + "/request/" + sender + "/" + handleToken;
    listenAt(expected, onResponse);
    QDBusMessage call = QDBusMessage::createMethodCall(portal::service, portal::objectPath, interface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [this, alive = std::weak_ptr<bool>(alive_), watcher, expected, onResponse, method](
                         QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         if (alive.expired()) return;
                         QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                         // After an error here `answered` is not called; the caller learns of it
                         // through failed_ alone.
                         if (reply.isError()) {
                             failed_(method.toStdString() + " failed: " + reply.error().message().toStdString());
                             return;
                         }
                         // Portals older than the handle tokens answer on a path of their own.
                         if (reply.value().path() != expected) listenAt(reply.value().path(), onResponse);
                     });
}

void PortalRequests::createSession(const char* interface, std::function<void(uint, const QString&)> made,
                                   QVariantMap options) {
    // This token is drawn before the request's own handle token: in a fresh process the session
    // gets "quendra1" and the request "quendra2".
    if (!options.contains("session_handle_token")) options.insert("session_handle_token", token());
    request(interface, "CreateSession", {}, std::move(options),
            [made = std::move(made)](uint code, const QVariantMap& results) {
                // The 1.16 portal answers with a string, later ones may with an object path.
                const QVariant handle = results.value("session_handle");
                const QString session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                                            ? handle.value<QDBusObjectPath>().path()
                                            : handle.toString();
                // Without a session_handle in the results, as after a refusal, the session is an
                // empty string, so `made` has to look at the code first.
                made(code, session);
            });
}

void PortalRequests::send(const char* interface, const QString& method, const QList<QVariant>& arguments,
                          std::function<void()> replied) {
    QDBusMessage call = QDBusMessage::createMethodCall(portal::service, portal::objectPath, interface, method);
    call.setArguments(arguments);
    if (!replied) {
        bus_.asyncCall(call);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    // The signal comes for replies and errors alike, so a caller that sends its next call from
    // `replied` keeps the calls in order and does not stall on a failed one.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [alive = std::weak_ptr<bool>(alive_), watcher, replied = std::move(replied)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         if (!alive.expired()) replied();
                     });
}

void PortalRequests::sendAndWait(const char* interface, const QString& method, const QList<QVariant>& arguments,
                                 int milliseconds) {
    QDBusMessage call = QDBusMessage::createMethodCall(portal::service, portal::objectPath, interface, method);
    call.setArguments(arguments);
    // Blocks the thread without running the event loop, so no other callback comes in between. The
    // reply is dropped: a timeout and an error look the same as success.
    bus_.call(call, QDBus::Block, milliseconds);
}

// Phrases without capital or full stop, as they are put into longer messages such as "not allowed:
// the user cancelled the desktop's dialog".
std::string portalResponseReason(uint code) {
    switch (code) {
    case 1: return "the user cancelled the desktop's dialog";
    case 2: return "the desktop refused (response 2)";
    default: return "the desktop answered " + foundation::fixedDecimal(code, 0);
    }
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order operator<< writes them, id and then properties, or the
// (sa{sv}) structure no longer matches.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace waylanddesktop

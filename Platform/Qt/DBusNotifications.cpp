/*
 * Posts notices to the desktop's notification server and passes button clicks back. post() sends
 * an asynchronous Notify call; its answer brings the id, which is remembered in the shared state.
 * An ActionInvoked signal is then matched against those ids before the button handler runs, so a
 * click counts only once the answer to its notice has been handled.
 */
#include "Platform/Qt/DBusNotifications.hpp"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <set>

#include "Platform/Qt/BusConnection.hpp"
#include "Platform/Qt/DBusSignalReceiver.hpp"

namespace qtdesktop {
namespace {

const char* const service = "org.freedesktop.Notifications";
const char* const path = "/org/freedesktop/Notifications";
const char* const interfaceName = "org.freedesktop.Notifications";
constexpr int notifyTimeoutMilliseconds = 5000;


}  // namespace

struct DBusNotifications::Impl {
    explicit Impl(QDBusConnection bus) : bus(std::move(bus)) {}
    QDBusConnection bus;
    std::function<void(const std::string&)> report;
    std::function<void(uint32_t, size_t)> buttonHandler;
    // Needed because the server's signal also reaches this process for other programs' notices.
    // Ids are added on each successful answer and stay for the life of the object.
    std::set<uint32_t> ours;  // the ids this process posted
    NotificationSignals receiver;
    // Never reset, so a later failure stays silent even if a notice got through in between.
    bool unavailableReported = false;
};

DBusNotifications::DBusNotifications(std::function<void(const std::string&)> report, const std::string& busAddress)
    : impl_(std::make_shared<Impl>(busConnection(busAddress, QDBusConnection::SessionBus, "notifications"))) {
    impl_->report = std::move(report);
    Impl* impl = impl_.get();
    impl->receiver.actionInvoked = [impl](uint32_t id, const QString& key) {
        if (!impl->ours.count(id) || !impl->buttonHandler) return;
        bool isNumber = false;
        uint button = key.toUInt(&isNumber);
        // Keys are the indexes post() sent: "1" becomes button 1, while "default" does not parse
        // as a number and is ignored.
        if (isNumber) impl->buttonHandler(id, button);
    };
    impl->bus.connect(service, path, interfaceName, "ActionInvoked", &impl->receiver,
                      SLOT(onActionInvoked(uint, QString)));
}

DBusNotifications::~DBusNotifications() {
    impl_->bus.disconnect(service, path, interfaceName, "ActionInvoked", &impl_->receiver,
                          SLOT(onActionInvoked(uint, QString)));
}

void DBusNotifications::post(const appkit::UserNotification& notification, Answered answered) {
    QStringList actions;
    // The protocol wants a flat list of key and label pairs: the buttons Install and Later become
    // "0", "Install", "1", "Later".
    for (size_t index = 0; index < notification.buttons.size(); ++index)
        actions << QString::number(index) << QString::fromStdString(notification.buttons[index]);
    QVariantMap hints;
    hints["urgency"] = QVariant::fromValue<uchar>(1);  // normal: low-urgency notices may never pop up
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, "Notify");
    // The types must match the method's signature, hence the explicit uint and int. A replaces-id
    // of 0 asks for a new notice, and a timeout of -1 leaves the display time to the server.
    call << QString("Quendra") << uint(0) << QString("app.quendra.Quendra") << QString::fromStdString(notification.title)
         << QString::fromStdString(notification.body) << actions << hints << int(-1);
    // The answer comes to the main loop; a server that never answers costs the bound's wait there
    // only, never the main loop's time.
    auto* watcher = new QDBusPendingCallWatcher(impl_->bus.asyncCall(call, notifyTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [weak = std::weak_ptr<Impl>(impl_), answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         // The watcher has no parent and must free itself. This comes first so
                         // that it happens on every path below, and is deferred because the
                         // watcher is still emitting its signal.
                         done->deleteLater();
                         auto impl = weak.lock();
                         // The object was destroyed while the answer was on its way: the callback
                         // is not run.
                         if (!impl) return;
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isError()) {
                             if (!impl->unavailableReported && impl->report)
                                 impl->report("notifications: no notification server answered (" +
                                              reply.error().message().toStdString() + ")");
                             impl->unavailableReported = true;
                             if (answered) answered(std::nullopt);
                             return;
                         }
                         // Recorded before the callback runs, so the id is already known as ours
                         // when the caller learns it.
                         impl->ours.insert(reply.value());
                         if (answered) answered(reply.value());
                     });
}

void DBusNotifications::onButton(std::function<void(uint32_t, size_t)> handler) {
    impl_->buttonHandler = std::move(handler);
}

}  // namespace qtdesktop

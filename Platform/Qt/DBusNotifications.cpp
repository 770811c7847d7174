#include "Platform/Qt/DBusNotifications.hpp"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <set>

#include "Platform/Qt/DBusSignalReceiver.hpp"

namespace qtdesktop {
namespace {

const char* const service = "org.freedesktop.Notifications";
const char* const path = "/org/freedesktop/Notifications";
const char* const interfaceName = "org.freedesktop.Notifications";
constexpr int notifyTimeoutMilliseconds = 5000;

}  // namespace

struct DBusNotifications::Impl {
    std::function<void(const std::string&)> report;
    std::function<void(uint32_t, size_t)> buttonHandler;
    std::set<uint32_t> ours;  // the ids this process posted
    NotificationSignals receiver;
    bool unavailableReported = false;
};

DBusNotifications::DBusNotifications(std::function<void(const std::string&)> report)
    : impl_(std::make_unique<Impl>()) {
    impl_->report = std::move(report);
    Impl* impl = impl_.get();
    impl->receiver.actionInvoked = [impl](uint32_t id, const QString& key) {
        if (!impl->ours.count(id) || !impl->buttonHandler) return;
        bool isNumber = false;
        uint button = key.toUInt(&isNumber);
        if (isNumber) impl->buttonHandler(id, button);
    };
    QDBusConnection::sessionBus().connect(service, path, interfaceName, "ActionInvoked", &impl->receiver,
                                          SLOT(onActionInvoked(uint, QString)));
}

DBusNotifications::~DBusNotifications() {
    QDBusConnection::sessionBus().disconnect(service, path, interfaceName, "ActionInvoked", &impl_->receiver,
                                             SLOT(onActionInvoked(uint, QString)));
}

std::optional<uint32_t> DBusNotifications::post(const appkit::UserNotification& notification) {
    QStringList actions;
    for (size_t index = 0; index < notification.buttons.size(); ++index)
        actions << QString::number(index) << QString::fromStdString(notification.buttons[index]);
    QVariantMap hints;
    hints["urgency"] = QVariant::fromValue<uchar>(1);  // normal: low-urgency notices may never pop up
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, "Notify");
    call << QString("Quendra") << uint(0) << QString("app.quendra.Quendra") << QString::fromStdString(notification.title)
         << QString::fromStdString(notification.body) << actions << hints << int(-1);
    QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, notifyTimeoutMilliseconds);
    if (!reply.isValid()) {
        if (!impl_->unavailableReported && impl_->report)
            impl_->report("notifications: no notification server answered (" + reply.error().message().toStdString() +
                          ")");
        impl_->unavailableReported = true;
        return std::nullopt;
    }
    impl_->ours.insert(reply.value());
    return reply.value();
}

void DBusNotifications::onButton(std::function<void(uint32_t, size_t)> handler) {
    impl_->buttonHandler = std::move(handler);
}

}  // namespace qtdesktop

/*
 * Keeps the last lid state heard from logind, fed by the answer to a property read and by change
 * announcements. Both end in Impl::learn, which stores a new value and tells the callback. A read
 * sends a question and returns at once with what is already known, so its answer shows only in a
 * later read. Without a Qt application impl_ stays null and the public methods do nothing. No lock
 * guards the state, so it belongs to one thread.
 */
#include "Platform/Qt/LogindLid.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "Platform/Qt/BusConnection.hpp"
#include "Platform/Qt/DBusSignalReceiver.hpp"

namespace qtdesktop {
namespace {

const char* const loginPath = "/org/freedesktop/login1";
const char* const managerInterface = "org.freedesktop.login1.Manager";
const char* const propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr int askTimeoutMilliseconds = 1000;

std::optional<bool> lidValue(const QVariant& value) {
    // Another type counts as unknown, because toBool would convert it: the text "yes" would read
    // as true.
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

}  // namespace

// Shared so that a question under way can hold a weak reference and notice when the owner is gone.
struct LogindLid::Impl {
    Impl(QDBusConnection bus, QString service) : bus(std::move(bus)), service(std::move(service)) {}
    QDBusConnection bus;
    QString service;
    std::optional<bool> closed;
    bool asking = false;
    std::function<void()> changed;
    PropertiesSignals receiver;

    // The first answer counts as a change too: until then the lid was read another way.
    void learn(std::optional<bool> value) {
        // An unknown value never erases a known one. Hearing true, true, false from the start
        // calls `changed` twice.
        if (!value || value == closed) return;
        // Stored before the callback runs, so a callback that calls closed() gets the new value.
        closed = value;
        if (changed) changed();
    }

    static void ask(const std::shared_ptr<Impl>& impl);
};

void LogindLid::Impl::ask(const std::shared_ptr<Impl>& impl) {
    // Reads in quick succession send one question: the rest return here until its answer or its
    // timeout.
    if (impl->asking || !impl->bus.isConnected()) return;
    impl->asking = true;
    QDBusMessage get = QDBusMessage::createMethodCall(impl->service, loginPath, propertiesInterface, "Get");
    get << QString(managerInterface) << QString("LidClosed");
    auto* watcher = new QDBusPendingCallWatcher(impl->bus.asyncCall(get, askTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [weak = std::weak_ptr<Impl>(impl)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         auto impl = weak.lock();
                         if (!impl) return;
                         // Cleared before looking for an error, else one timeout would stop all
                         // later questions.
                         impl->asking = false;
                         const QDBusPendingReply<QDBusVariant> reply = *done;
                         if (!reply.isError()) impl->learn(lidValue(reply.value().variant()));
                     });
}

LogindLid::LogindLid(const std::string& busAddress, const std::string& service) {
    if (!QCoreApplication::instance()) return;
    impl_ = std::make_shared<Impl>(busConnection(busAddress, QDBusConnection::SystemBus, "logind"),
                                   QString::fromStdString(service));
    // A plain pointer, since the receiver lives inside Impl; a shared one would make Impl own
    // itself and never be freed.
    Impl* impl = impl_.get();
    impl->receiver.changed = [impl](const QString& interface, const QVariantMap& values, const QStringList&) {
        if (interface != managerInterface) return;
        if (auto found = values.find("LidClosed"); found != values.end()) impl->learn(lidValue(found.value()));
    };
    // Subscribed before the first question, so a change between the two is not missed.
    impl->bus.connect(impl->service, loginPath, propertiesInterface, "PropertiesChanged", &impl->receiver,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    Impl::ask(impl_);
}

LogindLid::~LogindLid() {
    if (!impl_) return;
    impl_->bus.disconnect(impl_->service, loginPath, propertiesInterface, "PropertiesChanged", &impl_->receiver,
                          SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
}

std::optional<bool> LogindLid::closed() {
    if (!impl_) return std::nullopt;
    Impl::ask(impl_);
    return impl_->closed;
}

void LogindLid::whenChanged(std::function<void()> changed) {
    // Replaces the earlier callback; a value already learnt is not told to the new one.
    if (impl_) impl_->changed = std::move(changed);
}

}  // namespace qtdesktop

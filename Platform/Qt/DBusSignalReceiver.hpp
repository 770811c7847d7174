#pragma once
// The QObjects that QtDBus calls by name (slots need Qt's meta-object system, hence moc): the
// notification server's and logind's signals, a property change's and the single-instance service's method. Private to this
// folder: it includes Qt.
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace qtdesktop {

class NotificationSignals final : public QObject {
    Q_OBJECT
public:
    std::function<void(uint32_t id, const QString& actionKey)> actionInvoked;
public Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey) {
        if (actionInvoked) actionInvoked(id, actionKey);
    }
};

class SleepSignals final : public QObject {
    Q_OBJECT
public:
    std::function<void(bool sleeping)> prepareForSleep;
public Q_SLOTS:
    void onPrepareForSleep(bool sleeping) {
        if (prepareForSleep) prepareForSleep(sleeping);
    }
};

class PropertiesSignals final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)> changed;
public Q_SLOTS:
    void onPropertiesChanged(const QString& interface, const QVariantMap& values, const QStringList& invalidated) {
        if (changed) changed(interface, values, invalidated);
    }
};

// Exported at the instance's object path; a call is answered only for the bus's own user.
class InstanceService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quendra.Quendra.Instance")
public:
    // The arguments and the calling connection's process id, when the bus tells it.
    std::function<void(const QStringList& arguments, std::optional<int32_t> senderProcessIdentifier)> received;
public Q_SLOTS:
    void HandleArguments(const QStringList& arguments);
};

}  // namespace qtdesktop

/*
 * Claims a well-known session-bus name for the first start and lets a later start hand its
 * arguments to the holder. claim() exports the service object and then asks for the name; once it
 * holds both, a bus call runs through the service's received callback, which trims the arguments
 * and posts them to the handler. A start whose claim() answered false uses sendToRunningInstance()
 * instead. Both sides go through the process-wide session bus connection.
 */
#include "Platform/Qt/DBusInstanceChannel.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/DBusSignalReceiver.hpp"

namespace qtdesktop {
namespace {

constexpr int sendTimeoutMilliseconds = 10000;

}  // namespace

struct DBusInstanceChannel::Impl {
    std::function<void(const std::string&)> report;
    ArgumentsHandler handler;
    InstanceService service;
    // Set once the bus has granted the name. It stays false when claim() answers true for want of
    // a session bus, so the destructor then has nothing to undo.
    bool owned = false;
};

DBusInstanceChannel::DBusInstanceChannel(std::function<void(const std::string&)> report)
    : impl_(std::make_unique<Impl>()) {
    impl_->report = std::move(report);
    Impl* impl = impl_.get();
    impl->service.received = [impl](const QStringList& arguments, std::optional<int32_t> sender) {
        std::vector<std::string> plain;
        int refused = 0;
        for (const QString& argument : arguments) {
            // Every UTF-16 unit is one UTF-8 byte or more: a longer one is refused unconverted.
            const bool room = plain.size() < size_t(maximumArguments) && argument.size() <= maximumArgumentBytes;
            std::string text = room ? argument.toStdString() : std::string();
            // The size is checked again in bytes after conversion: 4096 letters é pass the first
            // test as 4096 UTF-16 units but become 8192 bytes, and are refused here. A refused
            // argument takes no place, so a later one that fits still gets in.
            if (!room || text.size() > size_t(maximumArgumentBytes)) {
                ++refused;
                continue;
            }
            plain.push_back(std::move(text));
        }
        if (refused > 0 && impl->report)
            impl->report("single instance: refused " + std::to_string(refused) + " of " +
                         std::to_string(arguments.size()) + " handed arguments (at most " +
                         std::to_string(maximumArguments) + " of at most " + std::to_string(maximumArgumentBytes) +
                         " bytes each)");
        // On the main loop after the reply, so the sending start can quit at once.
        foundation::RunLoop::main().post([impl, plain, sender] {
            // The handler is looked up when the task runs, so one set after the call came in still
            // gets the arguments; with none set they are dropped.
            if (impl->handler) impl->handler(plain, sender);
        });
    };
}

DBusInstanceChannel::~DBusInstanceChannel() {
    if (!impl_->owned) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
}

bool DBusInstanceChannel::claim() {
    if (impl_->owned) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        if (impl_->report)
            impl_->report("single instance: no session bus (" + bus.lastError().message().toStdString() +
                          "); running without checking for another instance");
        return true;
    }
    // The object first, so a start that sees the name can call it at once.
    if (!bus.registerObject(objectPath, &impl_->service, QDBusConnection::ExportAllSlots)) return false;
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        impl_->owned = true;
        return true;
    }
    // Another process has the name, so the object is taken back. Left in place, it would make
    // registerObject fail on the next claim(), even with the name free again.
    bus.unregisterObject(objectPath);
    return false;
}

bool DBusInstanceChannel::sendToRunningInstance(const std::vector<std::string>& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "HandleArguments");
    call << list;
    // Blocks the calling thread for up to the timeout. An error reply, such as a refused caller or
    // a name nobody owns, and a timeout both come back as an error message, hence false.
    QDBusMessage reply = bus.call(call, QDBus::Block, sendTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void DBusInstanceChannel::onArguments(ArgumentsHandler handler) {
    impl_->handler = std::move(handler);
}

}  // namespace qtdesktop

#include "Platform/Wayland/PortalGlobalShortcut.hpp"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Platform/Wayland/PortalInterfaces.hpp"
#include "Platform/Wayland/PortalSignals.hpp"

namespace waylanddesktop {

namespace {

// The portal's response codes.
std::string responseReason(uint code) {
    switch (code) {
    case 1: return "the user cancelled the desktop's dialog";
    case 2: return "the desktop refused (response 2)";
    default: return "the desktop answered " + foundation::fixedDecimal(code, 0);
    }
}

PortalShortcuts shortcutsOf(const QVariantMap& results) {
    PortalShortcuts shortcuts;
    const QVariant value = results.value("shortcuts");
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

}  // namespace

struct PortalGlobalShortcut::Impl : std::enable_shared_from_this<Impl> {
    foundation::MainLoop& mainLoop;
    std::function<void(const std::string&)> log;
    Options options;
    Handlers handlers;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString session;
    std::string triggerText;
    bool pressed = false;
    bool gaveUp = false;
    uint64_t pressNumber = 0;
    foundation::TimerHandle pressLimit;
    int nextToken = 0;
    std::vector<std::unique_ptr<PortalMessageReceiver>> receivers;

    Impl(foundation::MainLoop& loop, std::function<void(const std::string&)> logger, Options chosen)
        : mainLoop(loop), log(std::move(logger)), options(std::move(chosen)) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
    }

    ~Impl() { pressLimit.invalidate(); }

    PortalMessageReceiver* receiver(std::function<void(const QDBusMessage&)> handler) {
        receivers.push_back(std::make_unique<PortalMessageReceiver>());
        receivers.back()->received = std::move(handler);
        return receivers.back().get();
    }

    void giveUp(const std::string& reason) {
        if (gaveUp) return;
        gaveUp = true;
        if (pressed) release();
        log("hotkey: GlobalShortcuts portal unavailable: " + reason + "; falling back to quendra: links");
        if (handlers.unavailable) handlers.unavailable(reason);
    }

    QString token() { return QString("quendra%1").arg(++nextToken); }

    // The path the portal answers a request on: the caller's unique name without its colon,
    // dots as underscores, then the token.
    QString requestPath(const QString& handleToken) const {
        QString sender = bus.baseService().mid(1).replace('.', '_');
        return QString(portal::objectPath) + "/request/" + sender + "/" + handleToken;
    }

    // Calls a portal method whose answer comes as Request.Response; `answered` gets the code
    // and results. The response is listened for before the call, on the path the portal will use.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> answered) {
        const QString handleToken = token();
        options.insert("handle_token", handleToken);
        arguments << options;
        auto weak = weak_from_this();
        auto done = std::make_shared<bool>(false);
        auto onResponse = [weak, answered, done](const QDBusMessage& message) {
            auto self = weak.lock();
            if (!self || *done || message.arguments().size() < 2) return;
            *done = true;
            const uint code = message.arguments().at(0).toUInt();
            QVariantMap results;
            message.arguments().at(1).value<QDBusArgument>() >> results;
            answered(code, results);
        };
        auto listen = [this, onResponse](const QString& path) {
            bus.connect(portal::service, path, portal::request, "Response", receiver(onResponse),
                        SLOT(receive(QDBusMessage)));
        };
        const QString expected = requestPath(handleToken);
        listen(expected);
        QDBusMessage call = QDBusMessage::createMethodCall(portal::service, portal::objectPath, portal::globalShortcuts, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [weak, watcher, expected, listen, method](QDBusPendingCallWatcher*) {
            watcher->deleteLater();
            auto self = weak.lock();
            if (!self) return;
            QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError()) {
                self->giveUp(method.toStdString() + " failed: " + reply.error().message().toStdString());
                return;
            }
            // Portals older than the handle tokens answer on a path of their own.
            if (reply.value().path() != expected) listen(reply.value().path());
        });
    }

    void start() {
        if (!bus.isConnected()) return giveUp("no session bus");
        auto weak = weak_from_this();
        auto on = [weak](auto member) {
            return [weak, member](const QDBusMessage& message) {
                if (auto self = weak.lock()) ((*self).*member)(message);
            };
        };
        bus.connect(portal::service, portal::objectPath, portal::globalShortcuts, "Activated",
                    receiver(on(&Impl::activated)), SLOT(receive(QDBusMessage)));
        bus.connect(portal::service, portal::objectPath, portal::globalShortcuts, "Deactivated",
                    receiver(on(&Impl::deactivated)), SLOT(receive(QDBusMessage)));
        bus.connect(portal::service, portal::objectPath, portal::globalShortcuts, "ShortcutsChanged",
                    receiver(on(&Impl::shortcutsChanged)), SLOT(receive(QDBusMessage)));
        request("CreateSession", {}, {{"session_handle_token", token()}}, [this](uint code, const QVariantMap& results) {
            if (code != 0) return giveUp("no session: " + responseReason(code));
            session = results.value("session_handle").toString();
            if (session.isEmpty()) session = results.value("session_handle").value<QDBusObjectPath>().path();
            list();
        });
    }

    void list() {
        request("ListShortcuts", {QVariant::fromValue(QDBusObjectPath(session))}, {},
                [this](uint code, const QVariantMap& results) {
                    if (code != 0) return giveUp("listing failed: " + responseReason(code));
                    if (adopt(shortcutsOf(results), "listed")) return;
                    bind();
                });
    }

    void bind() {
        PortalShortcuts wanted{{QString::fromStdString(options.id),
                                {{"description", QString::fromStdString(options.description)},
                                 {"preferred_trigger", QString::fromStdString(options.preferredTrigger)}}}};
        request("BindShortcuts",
                {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(wanted), QString()}, {},
                [this](uint code, const QVariantMap& results) {
                    if (code != 0) return giveUp("the shortcut was not bound: " + responseReason(code));
                    if (!adopt(shortcutsOf(results), "bound")) giveUp("the desktop bound no shortcut");
                });
    }

    // Takes our shortcut's trigger from a list; false when the list lacks it.
    bool adopt(const PortalShortcuts& shortcuts, const char* how) {
        for (const PortalShortcut& shortcut : shortcuts) {
            if (shortcut.id.toStdString() != options.id) continue;
            triggerText = shortcut.properties.value("trigger_description").toString().toStdString();
            log(std::string("hotkey: GlobalShortcuts portal shortcut \"") + options.id + "\" " + how + ", key " +
                (triggerText.empty() ? "not set yet" : triggerText) + " (change it in the desktop's settings)");
            return true;
        }
        return false;
    }

    bool ours(const QDBusMessage& message) const {
        const auto arguments = message.arguments();
        return !gaveUp && arguments.size() >= 2 && arguments.at(0).value<QDBusObjectPath>().path() == session &&
               arguments.at(1).toString().toStdString() == options.id;
    }

    void activated(const QDBusMessage& message) {
        if (!ours(message)) return;
        if (pressed) {
            log("hotkey: a second press came without a release; the first one ends here");
            release();
        }
        pressed = true;
        const uint64_t number = ++pressNumber;
        auto weak = weak_from_this();
        pressLimit = mainLoop.postAfter(options.longestPressSeconds, [weak, number] {
            auto self = weak.lock();
            if (!self || !self->pressed || self->pressNumber != number) return;
            self->log("hotkey: no release came within " + foundation::fixedDecimal(self->options.longestPressSeconds, 0) +
                      " s; the press ends");
            self->release();
        });
        if (handlers.pressed) handlers.pressed();
    }

    void deactivated(const QDBusMessage& message) {
        if (ours(message) && pressed) release();
    }

    void release() {
        pressed = false;
        pressLimit.invalidate();
        if (handlers.released) handlers.released();
    }

    void shortcutsChanged(const QDBusMessage& message) {
        const auto arguments = message.arguments();
        if (gaveUp || arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != session) return;
        PortalShortcuts shortcuts;
        arguments.at(1).value<QDBusArgument>() >> shortcuts;
        if (!adopt(shortcuts, "changed")) giveUp("the desktop removed the shortcut");
    }
};

PortalGlobalShortcut::PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log,
                                           Options options)
    : impl_(std::make_shared<Impl>(mainLoop, std::move(log), std::move(options))) {}
PortalGlobalShortcut::PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log)
    : PortalGlobalShortcut(mainLoop, std::move(log), Options{}) {}
PortalGlobalShortcut::~PortalGlobalShortcut() = default;

void PortalGlobalShortcut::start(Handlers handlers) {
    impl_->handlers = std::move(handlers);
    impl_->start();
}

bool PortalGlobalShortcut::isPressed() const { return impl_->pressed; }
std::string PortalGlobalShortcut::trigger() const { return impl_->triggerText; }
std::string PortalGlobalShortcut::sessionHandle() const { return impl_->session.toStdString(); }

}  // namespace waylanddesktop

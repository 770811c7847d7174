/*
 * Gets a global key from the desktop's GlobalShortcuts portal and turns its signals into pressed
 * and released calls. After start() the requests form a chain, each sent from the answer to the
 * one before: create a session, list its shortcuts, and bind ours only if the list lacks it. Later
 * changes to the list go through the same adoption step. A failure anywhere ends in giveUp(),
 * which reports once and makes later signals count for nothing.
 */
#include "Platform/Wayland/PortalGlobalShortcut.hpp"

#include <QDBusMetaType>
#include <QDBusObjectPath>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Platform/Wayland/PortalInterfaces.hpp"
#include "Platform/Wayland/PortalSignals.hpp"

namespace waylanddesktop {

namespace {

const QString sessionToken = "quendra";

// Gives an empty list when the answer has no shortcuts or they have another type; the caller then
// treats ours as not listed.
PortalShortcuts shortcutsOf(const QVariantMap& results) {
    PortalShortcuts shortcuts;
    const QVariant value = results.value("shortcuts");
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

}  // namespace

// Held by a shared_ptr so that timers can keep weak references and find out whether it still
// exists. weak_from_this() gives nothing usable during construction, so timers are set only from
// start() on.
struct PortalGlobalShortcut::Impl : std::enable_shared_from_this<Impl> {
    foundation::MainLoop& mainLoop;
    std::function<void(const std::string&)> log;
    Options options;
    Handlers handlers;
    PortalRequests requests{[this](const std::string& reason) { giveUp(reason); }};
    QString session;
    std::string triggerText;
    bool pressed = false;
    bool gaveUp = false;
    bool given = false;     // the desktop has listed our shortcut
    bool choosing = false;  // bound with no shortcut: the user is choosing the key in the settings
    // Tells one press from the next, so a time limit can recognise the press it was set for.
    uint64_t pressNumber = 0;
    foundation::TimerHandle pressLimit;
    foundation::TimerHandle answerWait;

    Impl(foundation::MainLoop& loop, std::function<void(const std::string&)> logger, Options chosen)
        : mainLoop(loop), log(std::move(logger)), options(std::move(chosen)) {
        // The types must be registered with Qt's D-Bus layer before a QVariant holding them can be
        // sent.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
    }

    ~Impl() {
        pressLimit.invalidate();
        answerWait.invalidate();
    }

    // Runs its body once, however many requests fail. A press still held is ended first, so the
    // user of this class gets its released call before hearing that the shortcut is unavailable.
    void giveUp(const std::string& reason) {
        if (gaveUp) return;
        gaveUp = true;
        if (pressed) release();
        log("hotkey: GlobalShortcuts portal unavailable: " + reason + "; falling back to quendra: links");
        if (handlers.unavailable) handlers.unavailable(reason);
    }

    void start() {
        if (!requests.connected()) return giveUp("no session bus");
        // Only logs a hint: the requests stay open, and a late answer is still adopted. Having
        // reached the choosing state counts as an answer too.
        answerWait = mainLoop.postAfter(options.answerSeconds, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->given || self->choosing || self->gaveUp) return;
            self->log("hotkey: the GlobalShortcuts portal gave no shortcut within " +
                      foundation::fixedDecimal(self->options.answerSeconds, 0) +
                      " s; until it does, bind a key to the links quendra://start (press) and quendra://stop "
                      "(release) in the desktop's or compositor's settings (see the README)");
        });
        auto on = [this](void (Impl::*member)(const QDBusMessage&)) {
            return [this, member](const QDBusMessage& message) { (this->*member)(message); };
        };
        // Listening starts before the session is asked for, so no signal can fall between its
        // creation and the subscription.
        requests.listen(portal::globalShortcuts, "Activated", on(&Impl::activated));
        requests.listen(portal::globalShortcuts, "Deactivated", on(&Impl::deactivated));
        requests.listen(portal::globalShortcuts, "ShortcutsChanged", on(&Impl::shortcutsChanged));
        // Plasma 5.27 registers a session's shortcuts from its creation's options and only
        // opens its settings at a bind: without them there would be nothing to set a key for.
        // It keeps the user's key under the session's token, which is therefore always the same.
        requests.createSession(
            portal::globalShortcuts,
            [this](uint code, const QString& made) {
                // Zero is the portal's code for success; any other ends the attempt.
                if (code != 0) return giveUp("no session: " + portalResponseReason(code));
                session = made;
                list();
            },
            {{"shortcuts", QVariant::fromValue(wanted())}, {"session_handle_token", sessionToken}});
    }

    PortalShortcuts wanted() const {
        return {{QString::fromStdString(options.id),
                 {{"description", QString::fromStdString(options.description)},
                  {"preferred_trigger", QString::fromStdString(options.preferredTrigger)}}}};
    }

    // Asks first, so a shortcut the session already has is adopted without a bind request.
    void list() {
        requests.request(portal::globalShortcuts, "ListShortcuts", {QVariant::fromValue(QDBusObjectPath(session))}, {},
                       [this](uint code, const QVariantMap& results) {
                           if (code != 0) return giveUp("listing failed: " + portalResponseReason(code));
                           if (adopt(shortcutsOf(results), "listed")) return;
                           bind();
                       });
    }

    void bind() {
        requests.request(portal::globalShortcuts, "BindShortcuts",
                       {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(wanted()),
                        QString::fromStdString(options.parentWindow ? options.parentWindow() : std::string())},
                       {},
                       [this](uint code, const QVariantMap& results) {
                           if (code != 0) return giveUp("the shortcut was not bound: " + portalResponseReason(code));
                           if (adopt(shortcutsOf(results), "bound")) return;
                           // The bind succeeded but the list lacks our shortcut, so this is a
                           // wait, not a failure. A later ShortcutsChanged that lists it ends the
                           // wait through adopt().
                           choosing = true;
                           if (handlers.choosing) handlers.choosing();
                           log("hotkey: the desktop gave no key yet for \"" + options.description +
                               "\": choose one in its shortcut settings (KDE: System Settings › Shortcuts › "
                               "Quendra; GNOME: Settings › Apps › Quendra); until then the quendra: links work");
                       });
    }

    // Takes our shortcut's trigger from a list; false when the list lacks it.
    bool adopt(const PortalShortcuts& shortcuts, const char* how) {
        for (const PortalShortcut& shortcut : shortcuts) {
            if (shortcut.id.toStdString() != options.id) continue;
            std::string trigger = shortcut.properties.value("trigger_description").toString().toStdString();
            log(std::string("hotkey: GlobalShortcuts portal shortcut \"") + options.id + "\" " + how + ", key " +
                (trigger.empty() ? "not set yet" : trigger) + " (change it in the desktop's settings)");
            choosing = false;
            // The first listing is always news, even with an empty trigger, which would otherwise
            // equal the initial text. For example, a first "" calls ready, a change to "Meta+R"
            // calls it again, and a repeated "Meta+R" is only logged.
            const bool news = !given || trigger != triggerText;
            given = true;
            triggerText = std::move(trigger);
            if (news && handlers.ready) handlers.ready(triggerText);
            return true;
        }
        return false;
    }

    // Signals name a session and a shortcut; those for others, those with too few arguments and
    // those after giving up are ignored.
    bool ours(const QDBusMessage& message) const {
        const auto arguments = message.arguments();
        return !gaveUp && arguments.size() >= 2 && arguments.at(0).value<QDBusObjectPath>().path() == session &&
               arguments.at(1).toString().toStdString() == options.id;
    }

    void activated(const QDBusMessage& message) {
        // KWin repeats Activated while the key is held, as the keyboard repeats the key; a
        // release lost on the way still comes with the next press's.
        if (!ours(message) || pressed) return;
        pressed = true;
        log("hotkey: pressed (Activated" + eventTime(message) + ")");
        // If press 1 has ended and press 2 is held, a limit still carrying number 1 finds 2 and
        // leaves the new press alone.
        const uint64_t number = ++pressNumber;
        auto weak = weak_from_this();
        pressLimit = mainLoop.postAfter(options.longestPressSeconds, [weak, number] {
            auto self = weak.lock();
            if (!self || !self->pressed || self->pressNumber != number) return;
            self->log("hotkey: no release came within " +
                      foundation::fixedDecimal(self->options.longestPressSeconds, 0) +
                      " s; the press ends");
            self->release();
        });
        if (handlers.pressed) handlers.pressed();
    }

    void deactivated(const QDBusMessage& message) {
        // A release with no press under way is dropped, such as one that comes after the time
        // limit already ended the press, so released is called once for each press.
        if (!ours(message) || !pressed) return;
        log("hotkey: released (Deactivated" + eventTime(message) + ")");
        release();
    }

    // The signal's timestamp (the desktop's clock, in milliseconds) as seconds, with the time the
    // signal reached us on the monotonic clock beside it. KDE's portal gives 0, which is no time.
    static std::string eventTime(const QDBusMessage& message) {
        const auto arguments = message.arguments();
        // A missing timestamp is treated like 0; a stamp of 1234567 is written as 1234.567 s.
        const qulonglong stamp = arguments.size() >= 3 ? arguments.at(2).toULongLong() : 0;
        const std::string heard =
            "heard at " + foundation::fixedDecimal(foundation::SystemClock::shared().monotonicSeconds(), 3) + " s";
        if (stamp == 0) return " with no time from the desktop, " + heard;
        return " at " + foundation::fixedDecimal(double(stamp) / 1000.0, 3) + " s, " + heard;
    }

    // The one way a press ends, whether by signal, time limit or giving up. The flag is cleared
    // before the handler runs, so a handler that asks isPressed() gets false.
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
        // A list without our shortcut means removal only if we are not waiting for the user's
        // choice; while choosing, its absence is expected.
        if (!adopt(shortcuts, "changed") && !choosing) giveUp("the desktop removed the shortcut");
    }
};

PortalGlobalShortcut::PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log,
                                           Options options)
    : impl_(std::make_shared<Impl>(mainLoop, std::move(log), std::move(options))) {}
PortalGlobalShortcut::PortalGlobalShortcut(foundation::MainLoop& mainLoop, std::function<void(const std::string&)> log)
    : PortalGlobalShortcut(mainLoop, std::move(log), Options{}) {}
PortalGlobalShortcut::~PortalGlobalShortcut() = default;

void PortalGlobalShortcut::start(Handlers handlers) {
    // Stored before starting, because without a session bus start() gives up at once and calls the
    // unavailable handler before it returns.
    impl_->handlers = std::move(handlers);
    impl_->start();
}

bool PortalGlobalShortcut::isPressed() const { return impl_->pressed; }
std::function<bool()> PortalGlobalShortcut::pressedProbe() const {
    // Holds only a weak reference, so the probe may outlive this object and then answers false.
    return [weak = std::weak_ptr(impl_)] {
        auto self = weak.lock();
        return self && self->pressed;
    };
}
// Empty both before the shortcut is listed and while it is listed with no key set.
std::string PortalGlobalShortcut::trigger() const { return impl_->triggerText; }
// Empty until the portal has answered the session request with success.
std::string PortalGlobalShortcut::sessionHandle() const { return impl_->session.toStdString(); }

}  // namespace waylanddesktop

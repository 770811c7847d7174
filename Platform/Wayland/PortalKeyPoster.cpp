#include "Platform/Wayland/PortalKeyPoster.hpp"

#include <QDBusObjectPath>
#include <QTimer>
#include <xkbcommon/xkbcommon.h>

#include <deque>
#include <utility>
#include <vector>

#include "Platform/Wayland/PortalInterfaces.hpp"
#include "Platform/Wayland/PortalSignals.hpp"
#include "Platform/Wayland/SeatKeymap.hpp"

namespace waylanddesktop {
namespace {

constexpr uint kKeyboardDevice = 1;
constexpr uint kPressed = 1, kReleased = 0;
constexpr uint kPersistUntilRevoked = 2;
// A compositor makes the session's keyboard at its first key, and its clients bind it only then
// (measured on mutter 43: keys sent at once were lost): a key that types nothing goes first, and
// the typing waits this long after it.
constexpr int kNewKeyboardMilliseconds = 300;
// How often a key held back for the dictation key's release looks again.
constexpr int kHeldKeyCheckMilliseconds = 40;
// How long each key still down at the end waits for the desktop to take its release.
constexpr int kReleaseAtEndMilliseconds = 500;

}  // namespace

struct PortalKeyPoster::Impl : std::enable_shared_from_this<Impl> {
    enum class State { idle, asking, allowed };
    std::function<void(const std::string&)> log;
    Options options;
    PortalRequests requests{[this](const std::string& reason) { refuse(reason); }};
    QString session;
    State state = State::idle;
    bool keyboardAwake = false;
    std::vector<std::function<void(const std::string& refusal)>> waiting;  // empty refusal: allowed
    std::deque<std::pair<xkb_keysym_t, uint>> keys;                     // sent one after another
    std::vector<std::function<void()>> afterSent;  // each runs once the keys before it were sent
    bool heldBack = false;                          // keys wait for the dictation key's release
    bool chordKeysToRelease = false;                // released once the desktop allows posting
    std::vector<xkb_keysym_t> down;                 // pressed by us, their release not yet sent

    // No key we pressed stays down when we go (a quit halfway through a paste's chord would
    // leave Control held in the compositor: every key after it a Ctrl+key).
    ~Impl() { releaseKeys(); }
    void releaseKeys() {
        while (keys.size() > 1) keys.pop_back();  // the first may be on its way
        if (session.isEmpty()) return down.clear();
        for (auto key = down.rbegin(); key != down.rend(); ++key)
            requests.sendAndWait(portal::remoteDesktop, "NotifyKeyboardKeysym",
                                 {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), int(*key), kReleased},
                                 kReleaseAtEndMilliseconds);
        down.clear();
    }

    void refuse(const std::string& reason) {
        if (state == State::idle) return;
        state = State::idle;
        session.clear();
        log("posting: RemoteDesktop portal unavailable: " + reason +
            "; the dictation is not typed (the next one asks again)");
        answer(reason);
    }

    void answer(const std::string& refusal) {
        auto answered = std::move(waiting);
        waiting.clear();
        for (auto& done : answered) done(refusal);
    }

    void start() {
        if (state != State::idle) return;
        state = State::asking;
        if (!requests.connected()) return refuse("no session bus");
        log(options.portalVersion >= 2 && !options.restoreToken.empty()
                ? "posting: resuming the key posting the desktop allowed before (RemoteDesktop portal)"
                : "posting: asking the desktop to allow key posting (RemoteDesktop portal)");
        requests.createSession(portal::remoteDesktop, [this](uint code, const QString& made) {
            if (code != 0) return refuse("no session: " + portalResponseReason(code));
            session = made;
            selectKeyboard();
        });
    }

    void selectKeyboard() {
        QVariantMap choice{{"types", kKeyboardDevice}};
        if (options.portalVersion >= 2) {
            choice.insert("persist_mode", kPersistUntilRevoked);
            if (!options.restoreToken.empty())
                choice.insert("restore_token", QString::fromStdString(options.restoreToken));
        }
        requests.request(portal::remoteDesktop, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(session))}, choice,
                         [this](uint code, const QVariantMap&) {
                             if (code != 0) return refuse("no keyboard: " + portalResponseReason(code));
                             begin();
                         });
    }

    void begin() {
        const QString parent = QString::fromStdString(options.parentWindow ? options.parentWindow() : std::string());
        requests.request(portal::remoteDesktop, "Start", {QVariant::fromValue(QDBusObjectPath(session)), parent}, {},
                         [this](uint code, const QVariantMap& results) {
                             if (code != 0) return refuse("not allowed: " + portalResponseReason(code));
                             if (!(results.value("devices").toUInt() & kKeyboardDevice))
                                 return refuse("the desktop gave no keyboard");
                             const std::string token = results.value("restore_token").toString().toStdString();
                             if (!token.empty() && token != options.restoreToken) {
                                 options.restoreToken = token;
                                 if (options.keepRestoreToken) options.keepRestoreToken(token);
                             }
                             state = State::allowed;
                             log("posting: the desktop allowed key posting (RemoteDesktop portal)");
                             if (std::exchange(chordKeysToRelease, false)) releaseChordKeys();
                             wakeKeyboard();
                         });
    }

    void wakeKeyboard() {
        press(XKB_KEY_Shift_L, kPressed);
        press(XKB_KEY_Shift_L, kReleased);
        QTimer::singleShot(kNewKeyboardMilliseconds, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->keyboardAwake = true;
                if (self->state == State::allowed) self->answer({});
            }
        });
    }

    void whenAllowed(std::function<void(const std::string& refusal)> then) {
        if (state == State::allowed && keyboardAwake) return then({});
        waiting.push_back(std::move(then));
        start();
    }

    // Each key goes once the portal has answered the one before: calls sent at once reach the
    // compositor out of order (measured on GNOME: "Hello world." came as "HELLo wdl.ro").
    void press(xkb_keysym_t keysym, uint state) {
        keys.push_back({keysym, state});
        if (keys.size() == 1) sendFirstKey();
    }

    void sendFirstKey() {
        if (keys.empty()) return;
        if (options.dictationKeyHeld && options.dictationKeyHeld()) {
            if (!std::exchange(heldBack, true))
                log("posting: keys wait for the release of the dictation shortcut (a key pressed now would end it)");
            QTimer::singleShot(kHeldKeyCheckMilliseconds, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->sendFirstKey();
            });
            return;
        }
        heldBack = false;
        const auto [keysym, state] = keys.front();
        std::erase(down, keysym);
        if (state == kPressed) down.push_back(keysym);
        requests.send(portal::remoteDesktop, "NotifyKeyboardKeysym",
                      {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), int(keysym), state}, [this] {
                          keys.pop_front();
                          if (keys.empty())
                              for (auto& then : std::exchange(afterSent, {})) then();
                          sendFirstKey();
                      });
    }

    // The compositor keeps the keys of a session that ended inside a chord down (KWin does): they
    // are released by key, as any keyboard's would be.
    void releaseChordKeys() {
        for (const std::string& name : appkit::chordKeysyms())
            if (const auto key = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS); key != XKB_KEY_NoSymbol)
                press(key, kReleased);
        afterKeys([this] { log("posting: the paste chords' keys released (RemoteDesktop portal)"); });
    }

    void afterKeys(std::function<void()> then) {
        if (keys.empty()) return then();
        afterSent.push_back(std::move(then));
    }

    void type(const std::string& text) {
        for (const char32_t character : QString::fromStdString(text).toUcs4()) {
            const auto keysym = keysymOfCharacter(character);
            if (!keysym) continue;
            press(*keysym, kPressed);
            press(*keysym, kReleased);
        }
    }
};

PortalKeyPoster::PortalKeyPoster(std::function<void(const std::string&)> log, Options options)
    : impl_(std::make_shared<Impl>()) {
    impl_->log = std::move(log);
    impl_->options = std::move(options);
}
PortalKeyPoster::PortalKeyPoster(std::function<void(const std::string&)> log)
    : PortalKeyPoster(std::move(log), Options{}) {}
PortalKeyPoster::~PortalKeyPoster() = default;

void PortalKeyPoster::start() { impl_->start(); }
void PortalKeyPoster::releaseKeys() { impl_->releaseKeys(); }

void PortalKeyPoster::releaseChordKeys() {
    if (impl_->state == Impl::State::allowed) impl_->releaseChordKeys();
    else impl_->chordKeysToRelease = true;
}
bool PortalKeyPoster::ready() const { return impl_->state == Impl::State::allowed; }

bool PortalKeyPoster::postChord(const appkit::KeyChord& chord) {
    if (!ready()) {
        impl_->start();
        return false;
    }
    const xkb_keysym_t key = xkb_keysym_from_name(chord.keysym.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (key == XKB_KEY_NoSymbol) return false;
    std::vector<xkb_keysym_t> modifiers;
    for (const auto& [bit, name] : appkit::modifierKeysyms())
        if (chord.modifiers & bit) modifiers.push_back(xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS));
    for (xkb_keysym_t modifier : modifiers) impl_->press(modifier, kPressed);
    impl_->press(key, kPressed);
    impl_->press(key, kReleased);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) impl_->press(*it, kReleased);
    return true;
}

void PortalKeyPoster::typeText(const std::string& text, UntypableCheck untypable, Preparation prepare,
                               std::function<void(const appkit::TypingOutcome&)> done) {
    using Case = appkit::TypingOutcome::Case;
    auto type = [weak = std::weak_ptr(impl_), text, untypable = std::move(untypable), done]() {
        auto self = weak.lock();
        if (!self) return done({Case::unavailable, {}, "the key poster is gone"});
        if (auto character = untypable ? untypable(text) : std::nullopt) return done({Case::untypable, *character, {}});
        self->type(text);
        self->afterKeys([done] { done({Case::typed, {}, {}}); });
    };
    impl_->whenAllowed([prepare = std::move(prepare), type = std::move(type), done](const std::string& refusal) {
        if (!refusal.empty()) return done({Case::notAllowed, {}, refusal});
        if (prepare) return prepare(type);
        type();
    });
}

}  // namespace waylanddesktop

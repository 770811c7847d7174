#include "Platform/Wayland/PortalKeyPoster.hpp"

#include <QDBusObjectPath>
#include <xkbcommon/xkbcommon.h>

#include <vector>

#include "Platform/Wayland/PortalInterfaces.hpp"
#include "Platform/Wayland/PortalSignals.hpp"

namespace waylanddesktop {
namespace {

constexpr uint kKeyboardDevice = 1;
constexpr uint kPressed = 1, kReleased = 0;

}  // namespace

struct PortalKeyPoster::Impl {
    std::function<void(const std::string&)> log;
    PortalRequests requests{[this](const std::string& reason) { refuse(reason); }};
    QString session;
    bool allowed = false;
    bool refused = false;

    void refuse(const std::string& reason) {
        if (refused) return;
        refused = true;
        allowed = false;
        log("posting: RemoteDesktop portal unavailable: " + reason + "; the dictation stays on the clipboard");
    }

    void start() {
        if (!requests.connected()) return refuse("no session bus");
        log("posting: asking the desktop to allow key posting (RemoteDesktop portal, once per session)");
        requests.createSession(portal::remoteDesktop, [this](uint code, const QString& made) {
            if (code != 0) return refuse("no session: " + portalResponseReason(code));
            session = made;
            selectKeyboard();
        });
    }

    void selectKeyboard() {
        requests.request(portal::remoteDesktop, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(session))},
                         {{"types", kKeyboardDevice}}, [this](uint code, const QVariantMap&) {
                             if (code != 0) return refuse("no keyboard: " + portalResponseReason(code));
                             begin();
                         });
    }

    void begin() {
        requests.request(portal::remoteDesktop, "Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {},
                         [this](uint code, const QVariantMap& results) {
                             if (code != 0) return refuse("not allowed: " + portalResponseReason(code));
                             if (!(results.value("devices").toUInt() & kKeyboardDevice))
                                 return refuse("the desktop gave no keyboard");
                             allowed = true;
                             log("posting: the desktop allowed key posting (RemoteDesktop portal)");
                         });
    }

    void press(xkb_keysym_t keysym, uint state) {
        requests.send(portal::remoteDesktop, "NotifyKeyboardKeysym",
                      {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), int(keysym), state});
    }
};

PortalKeyPoster::PortalKeyPoster(std::function<void(const std::string&)> log) : impl_(std::make_unique<Impl>()) {
    impl_->log = std::move(log);
}
PortalKeyPoster::~PortalKeyPoster() = default;

void PortalKeyPoster::start() { impl_->start(); }
bool PortalKeyPoster::ready() const { return impl_->allowed; }

bool PortalKeyPoster::postChord(const appkit::KeyChord& chord) {
    if (!impl_->allowed) return false;
    const xkb_keysym_t key = xkb_keysym_from_name(chord.keysym.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (key == XKB_KEY_NoSymbol) return false;
    std::vector<xkb_keysym_t> modifiers;
    for (auto [bit, keysym] : {std::pair{appkit::ChordModifier::control, xkb_keysym_t(XKB_KEY_Control_L)},
                               std::pair{appkit::ChordModifier::shift, xkb_keysym_t(XKB_KEY_Shift_L)},
                               std::pair{appkit::ChordModifier::alt, xkb_keysym_t(XKB_KEY_Alt_L)}})
        if (chord.modifiers & bit) modifiers.push_back(keysym);
    for (xkb_keysym_t modifier : modifiers) impl_->press(modifier, kPressed);
    impl_->press(key, kPressed);
    impl_->press(key, kReleased);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) impl_->press(*it, kReleased);
    return true;
}

}  // namespace waylanddesktop

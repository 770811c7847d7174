#include "Platform/Wayland/WaylandKeyboard.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/Wayland/ForeignToplevels.hpp"
#include "Platform/Wayland/PortalKeyPoster.hpp"
#include "Platform/Wayland/SeatKeymap.hpp"
#include "Platform/Wayland/UsKeymap.hpp"
#include "Platform/Wayland/WaylandConnection.hpp"
#include "Platform/X11/KeyMonitors.hpp"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace waylanddesktop {
namespace {

// Wayland key codes are evdev's, eight below xkb's.
constexpr uint32_t kEvdevOffset = 8;

uint32_t milliseconds() {
    using namespace std::chrono;
    return uint32_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Our own keymap (US layout), uploaded once: the chords' keys are found in it by keysym, so
// the user's layout changes nothing.
class Keymap {
public:
    Keymap() {
        if (us_.keymap()) state_ = xkb_state_new(us_.keymap());
    }
    ~Keymap() {
        if (state_) xkb_state_unref(state_);
    }
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    bool valid() const { return state_ != nullptr; }

    // Hands the keymap to the compositor through a sealed memory file.
    bool upload(zwp_virtual_keyboard_v1* keyboard) const {
        char* text = xkb_keymap_get_as_string(us_.keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text) return false;
        const size_t size = strlen(text) + 1;
        const int fd = memfd_create("quendra-keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == ssize_t(size);
        free(text);
        if (written) zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        if (fd >= 0) close(fd);
        return written;
    }

    // The key typing `name` (an X keysym name) at its first level; none when no key does.
    std::optional<xkb_keycode_t> keyOf(const std::string& name) const {
        const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (wanted == XKB_KEY_NoSymbol) return std::nullopt;
        for (xkb_keycode_t key = xkb_keymap_min_keycode(us_.keymap()); key <= xkb_keymap_max_keycode(us_.keymap());
             ++key)
            if (us_.keysymAt(key) == wanted) return key;
        return std::nullopt;
    }

    // Moves our key state and sends the modifiers it gives (the compositor keeps none of its
    // own for a virtual keyboard).
    void press(zwp_virtual_keyboard_v1* keyboard, xkb_keycode_t key, bool down) {
        zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key - kEvdevOffset,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        const auto changed = xkb_state_update_key(state_, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        if (changed & (XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED | XKB_STATE_MODS_LOCKED))
            zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED), 0);
    }

private:
    UsKeymap us_;
    xkb_state* state_ = nullptr;
};

// A compositor without layer-shell (mutter) gives the keyboard focus to windows of ours that
// asked not to be activated when shown (the recording bar, the window standing in for the
// tray): the keys typed now would land there. Such a window that has the focus is put away (the
// bar hidden, the other minimized), and the typing waits until the compositor has given the
// focus back to the app (at most a second, then it types anyway).
constexpr int kFocusPollMilliseconds = 20, kFocusPolls = 50;

QWidget* ourUnactivatedWindowWithFocus() {
    QWindow* focused = QGuiApplication::focusWindow();
    if (!focused) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowHandle() == focused && window->testAttribute(Qt::WA_ShowWithoutActivating)) return window;
    return nullptr;
}

void whenFocusHasLeftOurPanels(std::function<void()> goOn, int poll = 0) {
    QWidget* window = ourUnactivatedWindowWithFocus();
    if (!window || poll >= kFocusPolls) return goOn();
    if (window->windowFlags() & Qt::WindowDoesNotAcceptFocus)
        window->hide();
    else if (!window->isMinimized())
        window->showMinimized();
    QTimer::singleShot(kFocusPollMilliseconds, [goOn = std::move(goOn), poll]() mutable {
        whenFocusHasLeftOurPanels(std::move(goOn), poll + 1);
    });
}

}  // namespace

struct WaylandKeyboard::Impl {
    std::shared_ptr<WaylandConnection> connection;
    std::shared_ptr<ForeignToplevels> toplevels;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    Keymap keymap;
    std::function<uint64_t()> sourceModifiers;
    std::shared_ptr<PortalKeyPoster> portalPoster;
    std::unique_ptr<SeatKeymap> seatKeymap;  // the layout text is typed in; only when typing
    x11desktop::KeyMonitors monitors{[this] { return sourceModifiers ? sourceModifiers() : 0; }};

    Impl(std::shared_ptr<WaylandConnection> shared, std::shared_ptr<ForeignToplevels> windows)
        : connection(std::move(shared)), toplevels(std::move(windows)) {
        manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            connection->bind(zwp_virtual_keyboard_manager_v1_interface, 1));
        if (!manager || !connection->seat() || !keymap.valid()) return;
        keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection->seat());
        if (!keymap.upload(keyboard)) {
            zwp_virtual_keyboard_v1_destroy(keyboard);
            keyboard = nullptr;
        }
        connection->roundtrip();
        connection->dispatchOnMainLoop();
    }
    ~Impl() {
        if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
        connection->flush();
    }

    appkit::KeyTarget frontKeyTarget() const {
        auto front = toplevels ? toplevels->activated() : std::nullopt;
        return front ? appkit::keyTargetOf(front->appId) : appkit::KeyTarget::application;
    }

    bool postChord(const appkit::KeyChord& chord) {
        const auto key = keymap.keyOf(chord.keysym);
        if (!key) return false;
        std::vector<xkb_keycode_t> modifiers;
        for (const auto& [bit, name] : appkit::modifierKeysyms()) {
            if (!(chord.modifiers & bit)) continue;
            const auto code = keymap.keyOf(name);
            if (!code) return false;
            modifiers.push_back(*code);
        }
        for (xkb_keycode_t code : modifiers) keymap.press(keyboard, code, true);
        keymap.press(keyboard, *key, true);
        keymap.press(keyboard, *key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keymap.press(keyboard, *it, false);
        return connection->sync();
    }

    void releaseChordKeys() {
        for (const std::string& name : appkit::chordKeysyms())
            if (const auto key = keymap.keyOf(name)) keymap.press(keyboard, *key, false);
        connection->sync();
    }
};

WaylandKeyboard::WaylandKeyboard(std::shared_ptr<WaylandConnection> connection,
                                 std::shared_ptr<ForeignToplevels> toplevels)
    : impl_(std::make_shared<Impl>(std::move(connection), std::move(toplevels))) {}
WaylandKeyboard::~WaylandKeyboard() = default;

uint64_t WaylandKeyboard::modifierFlags() const { return impl_->sourceModifiers ? impl_->sourceModifiers() : 0; }

bool WaylandKeyboard::hearsSessionKeys() const { return impl_->sourceModifiers != nullptr; }

bool WaylandKeyboard::canPostEvents() const { return impl_->keyboard != nullptr || impl_->portalPoster != nullptr; }

bool WaylandKeyboard::postKey(std::optional<int32_t>, uint16_t keyCode, bool keyDown, uint64_t flags) {
    if (!canPostEvents()) return false;
    auto chord = appkit::linuxChord(keyCode, flags, impl_->frontKeyTarget());
    if (!chord) return false;
    if (!keyDown) return true;  // the chord was posted whole with its key down
    return impl_->keyboard ? impl_->postChord(*chord) : impl_->portalPoster->postChord(*chord);
}

void WaylandKeyboard::releaseChordKeys() {
    if (impl_->keyboard) impl_->releaseChordKeys();
    else if (impl_->portalPoster) impl_->portalPoster->releaseChordKeys();
}

void WaylandKeyboard::usePortalPoster(std::shared_ptr<PortalKeyPoster> poster, bool typeText) {
    impl_->portalPoster = std::move(poster);
    if (typeText && impl_->portalPoster && !impl_->keyboard)
        impl_->seatKeymap = std::make_unique<SeatKeymap>(impl_->connection);
}

bool WaylandKeyboard::typesText() const { return impl_->seatKeymap != nullptr; }

void WaylandKeyboard::preparePosting() {
    if (!impl_->keyboard && impl_->portalPoster && !typesText()) impl_->portalPoster->start();
}

void WaylandKeyboard::typeText(const std::string& text, std::function<void(const appkit::TypingOutcome&)> done) {
    if (!typesText()) return done({});
    const SeatKeymap* layout = impl_->seatKeymap.get();
    impl_->portalPoster->typeText(
        text,
        [layout, alive = std::weak_ptr(impl_)](const std::string& typed) -> std::optional<std::string> {
            if (alive.expired()) return std::nullopt;
            return layout->firstUntypable(typed);
        },
        [](std::function<void()> goOn) { whenFocusHasLeftOurPanels(std::move(goOn)); }, std::move(done));
}

foundation::ObserverToken WaylandKeyboard::addGlobalMonitor(appkit::EventMask mask,
                                                            std::function<void(const appkit::Event&)> handler) {
    return impl_->monitors.addGlobal(mask, std::move(handler));
}

foundation::ObserverToken WaylandKeyboard::addLocalMonitor(
    appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) {
    return impl_->monitors.addLocal(mask, std::move(handler));
}

void WaylandKeyboard::attachKeySource(std::function<uint64_t()> modifiers) {
    impl_->sourceModifiers = std::move(modifiers);
}

void WaylandKeyboard::deliver(const appkit::Event& event) { impl_->monitors.dispatchGlobal(event); }

}  // namespace waylanddesktop

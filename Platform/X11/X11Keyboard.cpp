#include "Platform/X11/X11Keyboard.hpp"

// Qt's headers come before Xlib's, whose macros (Bool, Status, KeyPress) would break them.
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <bitset>
#include <optional>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/X11/KeyMonitors.hpp"
#include "Platform/X11/X11EventQueue.hpp"
#include "Platform/X11/X11GrabProbe.hpp"
#include "Platform/X11/X11KeyTable.hpp"
#include "Platform/Xlib/X11Windows.hpp"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
// Core key events are not read here; their names are QEvent's.
#undef KeyPress
#undef KeyRelease

namespace x11desktop {
namespace {

using appkit::Event;
using appkit::EventType;
using Keys = std::bitset<256>;

// How long a posted chord waits for the user's own modifiers to come up.
constexpr auto kModifierWait = std::chrono::milliseconds(1000);
// How long a spare key keeps the letter it was given for a chord: the receiving app reads the
// new keymap when it handles the key, so it must still be there then.
constexpr int kSpareKeyMilliseconds = 2000;

}  // namespace

struct X11Keyboard::Impl : QObject {
    Display* display = nullptr;
    int inputOpcode = 0;
    bool haveTest = false;
    Keys down;  // X key codes held, as the raw events tell
    // What each held key was when it went down: its release is that key's, whatever the keymap
    // says meanwhile (a tool that types a key the layout lacks maps it to a spare code only for
    // a moment).
    std::array<std::optional<uint16_t>, 256> pressedAs{};
    KeyMonitors monitors{[this] { return flagsOf(heldKeys()); }};
    std::unique_ptr<QSocketNotifier> notifier;
    KeyCode spareKey = 0;  // a key given a chord's letter for now, 0 for none
    KeySym spareKeysym = NoSymbol;
    uint64_t spareLoans = 0;

    Impl() {
        keepProcessOnXErrors();
        display = XOpenDisplay(nullptr);
        if (!display) throw std::runtime_error("X11 keyboard: cannot open the display");
        int event = 0, error = 0, major = 2, minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error) ||
            XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
            XCloseDisplay(display);
            throw std::runtime_error("X11 keyboard: the server has no XInput 2.1");
        }
        int testMajor = 0, testMinor = 0;
        haveTest = XTestQueryExtension(display, &event, &error, &testMajor, &testMinor);
        down = heldKeys();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XFlush(display);
        notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    }

    ~Impl() override {
        giveSpareKeyBack();
        notifier.reset();
        XCloseDisplay(display);
    }

    Keys heldKeys() const {
        char map[32] = {};
        XQueryKeymap(display, map);
        Keys keys;
        for (int code = 0; code < 256; ++code)
            if (map[code / 8] & (1 << (code % 8))) keys.set(code);
        return keys;
    }

    std::optional<uint16_t> designCodeOfKey(int xKeyCode) const {
        return designKeyCode(uint32_t(XkbKeycodeToKeysym(display, KeyCode(xKeyCode), 0, 0)));
    }

    uint64_t flagsOf(const Keys& keys) const {
        uint64_t flags = 0;
        for (int code = 8; code < 256; ++code)
            if (keys.test(code))
                if (auto design = pressedAs[size_t(code)] ? pressedAs[size_t(code)] : designCodeOfKey(code))
                    flags |= modifierKeyFlags(*design);
        return flags;
    }

    // Events Xlib already read from the socket are in its queue: take them all.
    void drain() {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // The keymap changed (another layout, a key given a new symbol): the key codes are
            // read with the new one from now on.
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != inputOpcode || !XGetEventData(display, cookie))
                continue;
            handleRaw(cookie->evtype, *static_cast<XIRawEvent*>(cookie->data));
            XFreeEventData(display, cookie);
        }
    }

    void handleRaw(int type, const XIRawEvent& raw) {
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            if (auto button = designButtonNumber(raw.detail)) {
                Event event;
                event.type = type == XI_RawButtonPress ? EventType::otherMouseDown : EventType::otherMouseUp;
                event.buttonNumber = *button;
                event.modifierFlags = flagsOf(down);
                dispatchGlobal(event);
            }
            return;
        }
        if (raw.detail < 8 || raw.detail > 255) return;
        const bool press = type == XI_RawKeyPress;
        // A release of a key that is not down (some tools send one twice) changes nothing.
        if (!press && !down.test(raw.detail)) return;
        const bool repeat = press && ((raw.flags & XIKeyRepeat) || down.test(raw.detail));
        down.set(raw.detail, press);
        const uint32_t keysym = uint32_t(XkbKeycodeToKeysym(display, KeyCode(raw.detail), 0, 0));
        std::optional<uint16_t> code = std::exchange(pressedAs[raw.detail], std::nullopt);
        if (press || !code) code = designKeyCode(keysym);
        if (press) pressedAs[raw.detail] = code;
        if (!code) return;
        Event event;
        event.keyCode = *code;
        event.modifierFlags = flagsOf(down);
        if (isModifierKey(*code)) {
            // A modifier's state changes once per press and once per release; Caps Lock
            // changes on its press only.
            if (repeat || (*code == 57 && !press)) return;
            event.type = EventType::flagsChanged;
        } else {
            event.type = press ? EventType::keyDown : EventType::keyUp;
            event.isARepeat = repeat;
            event.charactersIgnoringModifiers = charactersOfKeysym(keysym);
        }
        dispatchGlobal(event);
    }

    void dispatchGlobal(const Event& event) { monitors.dispatchGlobal(event); }

    // After a question to the server: the events read with its answer are handled on the next
    // loop turn.
    void drainQueuedLater() { x11desktop::drainQueuedLater(display, this, [this] { drain(); }); }

    bool waitForUsersModifiers() const {
        const auto deadline = std::chrono::steady_clock::now() + kModifierWait;
        while (flagsOf(heldKeys()) & appkit::ModifierFlag::deviceIndependentMask) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The key that gives `keysym` at its first level in the keyboard group in force now (a
    // Russian layout's V key gives a Cyrillic letter, so Ctrl+V needs a key giving "v" in the
    // current group); 0 when none does.
    KeyCode keyInCurrentGroup(KeySym keysym) const {
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 0;
        XkbDescPtr keymap = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!keymap) return 0;
        KeyCode found = 0;
        for (int code = keymap->min_key_code; code <= keymap->max_key_code && !found; ++code) {
            const int groups = XkbKeyNumGroups(keymap, code);
            if (groups == 0) continue;
            // A group beyond the key's own wraps around, XKB's default for such keys.
            if (XkbKeySymEntry(keymap, code, 0, state.group % groups) == keysym) found = KeyCode(code);
        }
        XkbFreeKeyboard(keymap, 0, True);
        return found;
    }

    // A key without symbols given `keysym` for a while: a layout without Latin letters has no
    // key for "v". The key gets its symbols back once the app has handled the chord.
    KeyCode spareKeyFor(KeySym keysym) {
        if (spareKey && spareKeysym == keysym) return spareKey;
        int minCode = 0, maxCode = 0, perKey = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        KeySym* current = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perKey);
        if (!current) return 0;
        KeyCode found = spareKey;  // one spare key at a time
        for (int code = maxCode; code >= minCode && !found; --code) {
            bool empty = true;
            for (int i = 0; i < perKey && empty; ++i) empty = current[(code - minCode) * perKey + i] == NoSymbol;
            if (empty) found = KeyCode(code);
        }
        XFree(current);
        if (!found) return 0;
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, found, 2, symbols, 1);
        XSync(display, False);
        spareKey = found;
        spareKeysym = keysym;
        const uint64_t lent = ++spareLoans;
        QMetaObject::invokeMethod(this, [this, lent] {
            QTimer::singleShot(kSpareKeyMilliseconds, this, [this, lent] {
                if (lent == spareLoans) giveSpareKeyBack();
            });
        }, Qt::QueuedConnection);
        return found;
    }

    void giveSpareKeyBack() {
        if (!spareKey) return;
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display, spareKey, 1, &none, 1);
        XSync(display, False);
        spareKey = 0;
        spareKeysym = NoSymbol;
    }

    // The whole chord at once: its modifiers down, the key down and up, the modifiers up, so
    // no modifier stays pressed whatever the caller does next.
    bool postChord(const appkit::KeyChord& chord) {
        const KeySym keysym = XStringToKeysym(chord.keysym.c_str());
        if (keysym == NoSymbol) return false;
        KeyCode key = keyInCurrentGroup(keysym);
        if (!key) key = spareKeyFor(keysym);
        if (!key) return false;
        std::vector<KeyCode> modifiers;
        for (const auto& [bit, name] : appkit::modifierKeysyms()) {
            if (!(chord.modifiers & bit)) continue;
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
            if (!code) return false;
            modifiers.push_back(code);
        }
        for (KeyCode code : modifiers) XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
        XSync(display, False);
        drain();
        return true;
    }

    // The server drops the release of a key that is not down.
    void releaseChordKeys() {
        for (const std::string& name : appkit::chordKeysyms())
            if (const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str())))
                XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        drain();
    }
};

X11Keyboard::X11Keyboard() : impl_(std::make_shared<Impl>()) {}
X11Keyboard::~X11Keyboard() = default;

std::optional<bool> X11Keyboard::isKeyTakenElsewhere(uint16_t keyCode, uint64_t flags) const {
    const auto keysym = keysymOfDesignKeyCode(keyCode);
    if (!keysym) return std::nullopt;
    const KeyCode key = XKeysymToKeycode(impl_->display, KeySym(*keysym));
    if (!key) return std::nullopt;
    namespace flag = appkit::ModifierFlag;
    unsigned int modifiers = 0;
    if (flags & flag::control) modifiers |= ControlMask;
    if (flags & flag::option) modifiers |= Mod1Mask;
    if (flags & flag::shift) modifiers |= ShiftMask;
    if (flags & flag::command) modifiers |= Mod4Mask;
    const bool taken = probeKeyGrab(impl_->display, key, modifiers) == GrabProbe::taken;
    impl_->drainQueuedLater();
    return taken;
}

uint64_t X11Keyboard::modifierFlags() const {
    const uint64_t flags = impl_->flagsOf(impl_->heldKeys());
    impl_->drainQueuedLater();
    return flags;
}

bool X11Keyboard::canPostEvents() const { return impl_->haveTest; }

void X11Keyboard::releaseChordKeys() {
    if (impl_->haveTest) impl_->releaseChordKeys();
}

bool X11Keyboard::postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) {
    if (!impl_->haveTest) return false;
    const bool posted = [&] {
        // XTest reaches whatever has the focus: only the target in front may get the key.
        Display* display = impl_->display;
        auto front = frontWindow(display);
        if (processIdentifier && (!front || windowPid(display, *front) != *processIdentifier)) return false;
        auto chord = appkit::linuxChord(keyCode, flags, front ? appkit::keyTargetOf(windowClass(display, *front))
                                                               : appkit::KeyTarget::application);
        if (!chord) return false;
        if (!keyDown) return true;  // the chord was posted whole with its key down
        if (!impl_->waitForUsersModifiers()) return false;
        return impl_->postChord(*chord);
    }();
    impl_->drainQueuedLater();
    return posted;
}

appkit::PasteSource X11Keyboard::pasteSource() const {
    auto front = frontWindow(impl_->display);
    return appkit::pasteSource(front ? appkit::keyTargetOf(windowClass(impl_->display, *front))
                                     : appkit::KeyTarget::application);
}

foundation::ObserverToken X11Keyboard::addGlobalMonitor(appkit::EventMask mask,
                                                        std::function<void(const appkit::Event&)> handler) {
    return impl_->monitors.addGlobal(mask, std::move(handler));
}

foundation::ObserverToken X11Keyboard::addLocalMonitor(
    appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) {
    return impl_->monitors.addLocal(mask, std::move(handler));
}

}  // namespace x11desktop

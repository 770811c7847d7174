#pragma once
// Keyboard and mouse events: the session's modifier state, posting a key to the front
// application, and monitors of the events other applications (global) and this one (local) get.
// Key codes and modifier flags are the design's virtual codes; the backend turns a posted key
// into the Linux chord through ShortcutTable. The Linux backend uses XInput2 (monitors),
// XTest (posting) and the held keys (modifier state) on X11 (Platform/X11), and the portals on
// Wayland.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.hpp"

namespace appkit {

namespace ModifierFlag {
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t function = 0x800000;
inline constexpr uint64_t deviceIndependentMask = shift | control | option | command | function;
}  // namespace ModifierFlag

namespace KeyCode {
inline constexpr uint16_t z = 6;
inline constexpr uint16_t v = 9;
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t escape = 53;
}  // namespace KeyCode

enum class EventType { flagsChanged, keyDown, keyUp, otherMouseDown, otherMouseUp };

using EventMask = uint32_t;
constexpr EventMask eventMask(EventType type) { return EventMask(1) << static_cast<int>(type); }

// The selection the paste chord (Command-V) reads in an application: the clipboard, or the
// primary selection (the xterm family pastes only that).
enum class PasteSource { clipboard, primarySelection };

// How typing text as key presses went: typed whole; not typed because a character is one the
// keyboard layout cannot produce (`untypable` says which); not allowed by the desktop (the user
// refused or closed its dialog: `reason`); or not possible here at all.
struct TypingOutcome {
    enum class Case { typed, untypable, notAllowed, unavailable };
    Case value = Case::unavailable;
    std::string untypable;
    std::string reason;
};

// Where a system event came from, when the backend can tell.
struct EventSourceInfo {
    int32_t processIdentifier = 0;
    int64_t stateID = 0;  // 1 hardware, 0 combined synthetic, -1 private synthetic
    int64_t keyboardType = 0;
    int64_t userData = 0;
    bool operator==(const EventSourceInfo&) const = default;
};

struct Event {
    EventType type = EventType::keyDown;
    uint16_t keyCode = 0;      // key events and flags changes
    int64_t buttonNumber = 0;  // other-mouse events (2 is the middle button)
    uint64_t modifierFlags = 0;  // device-independent flags, with the left/right bits below them
    bool isARepeat = false;
    std::string charactersIgnoringModifiers;  // what a key down types without its modifiers
    std::optional<EventSourceInfo> source;
    bool operator==(const Event&) const = default;
};

class KeyboardEvents {
public:
    virtual ~KeyboardEvents() = default;
    // The combined modifier state of the session right now.
    virtual uint64_t modifierFlags() const = 0;
    // Whether this process may post synthetic events (checked without prompting).
    virtual bool canPostEvents() const = 0;
    // Posts one key transition to the process (or, with none, to whatever has the keyboard
    // focus). False when the key has no chord for the target or posting is not allowed.
    virtual bool postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) = 0;
    // A dictation has begun, whose text a key will soon paste: where the desktop must allow
    // posting first (and may ask the user), it is asked now, so that its answer is there when the
    // text is.
    virtual void preparePosting() {}
    // Releases, once, every key the paste chords press (ShortcutTable's chordKeysyms) through the
    // road the keys go: called at start, so that keys a run that ended inside a chord (a crash)
    // left down in the server are up again before anything is typed. Where the desktop must
    // allow posting first, the release goes once it has.
    virtual void releaseChordKeys() {}
    // What the paste chord posted now would read in the application that has the keyboard.
    virtual PasteSource pasteSource() const { return PasteSource::clipboard; }
    // Whether text is typed as key presses instead of pasted: where the desktop gives this
    // process no clipboard other apps read, but lets it type (GNOME on Wayland, through the
    // RemoteDesktop portal's keysyms).
    virtual bool typesText() const { return false; }
    // Types `text` into whatever has the keyboard focus, all of it or none; `done` hears how on
    // the main loop (the desktop may first ask the user).
    virtual void typeText(const std::string& text, std::function<void(const TypingOutcome&)> done) {
        (void)text;
        done({});
    }
    // Whether the global monitors hear the session's keys at all (on Wayland only an attached
    // key source makes them); false: only links and the desktop's own shortcuts reach us.
    virtual bool hearsSessionKeys() const { return true; }
    // Whether another program of the session holds the key with these modifiers for itself (a
    // desktop's own shortcut, whose grab makes the server refuse ours): true taken, false free,
    // none when the backend cannot tell. The monitors still hear a taken key; the other
    // program acts on it too.
    virtual std::optional<bool> isKeyTakenElsewhere(uint16_t keyCode, uint64_t flags) const {
        (void)keyCode;
        (void)flags;
        return std::nullopt;
    }
    // Handlers run on the main loop; a local handler may swallow the event by returning none.
    [[nodiscard]] virtual foundation::ObserverToken addGlobalMonitor(EventMask mask,
                                                                     std::function<void(const Event&)> handler) = 0;
    [[nodiscard]] virtual foundation::ObserverToken addLocalMonitor(
        EventMask mask, std::function<std::optional<Event>(const Event&)> handler) = 0;
};

}  // namespace appkit

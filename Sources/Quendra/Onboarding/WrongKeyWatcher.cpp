/*
 * Turns wrong key presses into a short-lived hint. A local monitor passes each event to handle(),
 * which drops those that are no fresh press, and hintText() decides on the wording from plain
 * values. setHint() and clearHint() keep the hint and its timer together and tell the observers.
 * The monitor and the timer both call back into the watcher, so both have to end before it does.
 */
#include "Sources/Quendra/Onboarding/WrongKeyWatcher.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Hotkey/ModifierKeys.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>
#include <iterator>

namespace quendra {

namespace {

// Command, Option or Control held with a key: a shortcut of its own, not a wrong try.
constexpr uint64_t commandOptionControl =
    appkit::ModifierFlag::command | appkit::ModifierFlag::option | appkit::ModifierFlag::control;

// The kind is checked because a mouse choice has a number too: the middle button, 2, would
// otherwise match the letter key with code 2.
bool isShortcutKey(const HotkeyChoice& shortcut, int64_t keyCode) {
    return shortcut.kind != HotkeyChoice::Kind::mouse && shortcut.number == keyCode;
}

// The letter keys A to Z by their design key codes: a key elsewhere (Escape, Tab, Return, a digit)
// is never called "a letter key", whatever text its event carries.
bool isLetterKey(int64_t keyCode) {
    static constexpr int64_t letters[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                          14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46};
    return std::find(std::begin(letters), std::end(letters), keyCode) != std::end(letters);
}

// Counts code points, not bytes: "м" takes two bytes in UTF-8 but passes, while "ab" and an empty
// text fail.
bool isOneLetter(const std::string& characters) {
    const std::u32string points = unicode::codePoints(characters);
    return points.size() == 1 && unicode::isLetter(points[0]);
}

}  // namespace

WrongKeyWatcher::WrongKeyWatcher(appkit::KeyboardEvents& keyboard, foundation::MainLoop& mainLoop,
                                 const Settings& settings, Windows windows)
    : keyboard_(keyboard), mainLoop_(mainLoop), settings_(settings), windows_(std::move(windows)) {}

WrongKeyWatcher::~WrongKeyWatcher() { stop(); }

const std::map<int64_t, std::string>& WrongKeyWatcher::keyNames() {
    static const std::map<int64_t, std::string> names = [] {
        std::map<int64_t, std::string> named{{57, "Caps Lock"}, {63, "Fn"}};
        // Codes 56 and 60 are left out, which is why the Shift keys give no hint.
        for (int64_t code : {54, 55, 58, 59, 61, 62}) named[code] = HotkeyChoice::modifier(code).displayName();
        return named;
    }();
    return names;
}

std::optional<std::string> WrongKeyWatcher::hintText(int64_t keyCode, const std::optional<std::string>& characters,
                                                     const HotkeyChoice& shortcut, bool typingInTextField) {
    // Comes before the naming, so the right key is never reported as wrong, whether it is a
    // modifier or a letter.
    if (isShortcutKey(shortcut, keyCode)) return std::nullopt;
    std::string name;
    if (characters) {
        // Both the key and its text must be a letter. Key 9 with "м" passes, so other layouts
        // work; key 53 with "q" does not.
        if (typingInTextField || !isLetterKey(keyCode) || !isOneLetter(*characters)) return std::nullopt;
        name = "a letter key";
    } else {
        auto found = keyNames().find(keyCode);
        if (found == keyNames().end()) return std::nullopt;
        name = found->second;
    }
    return "You pressed " + name + ". Quendra listens for " + shortcutShortName(shortcut) + ". Try that one.";
}

void WrongKeyWatcher::start() {
    // A second monitor would handle each event twice.
    if (monitor_) return;
    const auto mask = appkit::eventMask(appkit::EventType::keyDown) | appkit::eventMask(appkit::EventType::flagsChanged);
    // The monitor is removed before the watcher goes (stop, in the destructor).
    monitor_ = keyboard_.addLocalMonitor(mask, [this](const appkit::Event& event) -> std::optional<appkit::Event> {
        handle(event);
        // Handing the event back unchanged lets it go on to the focused widget.
        return event;
    });
}

void WrongKeyWatcher::stop() {
    monitor_.reset();
    clearHint();
}

foundation::Subscription WrongKeyWatcher::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

void WrongKeyWatcher::handle(const appkit::Event& event) {
    // An unset setupWindowIsKey counts as "not the key window". An active recorder wants the next
    // key for itself, so no key is wrong then.
    if (!windows_.setupWindowIsKey || !windows_.setupWindowIsKey() || ShortcutRecorder::isActive) {
        clearHint();
        return;
    }
    const int64_t keyCode = event.keyCode;
    const HotkeyChoice& shortcut = settings_.hotkey.get();
    std::optional<std::string> characters;
    if (event.type == appkit::EventType::flagsChanged) {
        if (keyCode < 54 || keyCode > 63) return;
        // Caps Lock is let through without the check, so its press and its release both count. For
        // the other modifiers a release ends here and leaves the hint standing.
        if (keyCode != 57 && !modifierKeyIsDown(keyCode, event.modifierFlags)) return;  // a key went up
    } else if (event.type == appkit::EventType::keyDown) {
        // A held key or a shortcut with Command, Option or Control neither sets nor clears a hint.
        if (event.isARepeat || (event.modifierFlags & commandOptionControl)) return;
        characters = event.charactersIgnoringModifiers;
    } else {
        return;
    }
    if (isShortcutKey(shortcut, keyCode)) {
        clearHint();
        return;
    }
    // Only a key with text can be typing; a wrong modifier gets its hint even in a text field.
    const bool typing = characters && windows_.textFieldHasFocus && windows_.textFieldHasFocus();
    // No new hint leaves an earlier one to its timer: a digit after a wrong key does not remove
    // it.
    if (auto hint = hintText(keyCode, characters, shortcut, typing)) setHint(std::move(hint));
}

void WrongKeyWatcher::setHint(std::optional<std::string> hint) {
    // Drops the earlier hint's timer, so the new one gets its full time. With wrong keys at 0 s
    // and 4 s the hint goes at 10 s, not at 6 s.
    clear_.invalidate();
    hint_ = std::move(hint);
    // Invalidated before the watcher goes, so the clear never outlives it.
    clear_ = mainLoop_.postAfter(clearDelay, [this] {
        hint_.reset();
        changes_.notify();
    });
    changes_.notify();
}

void WrongKeyWatcher::clearHint() {
    clear_.invalidate();
    // Called for every event while the setup window is not the key window, so observers hear of it
    // only if a hint was really there.
    if (!hint_) return;
    hint_.reset();
    changes_.notify();
}

}  // namespace quendra

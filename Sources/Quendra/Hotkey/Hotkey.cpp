/*
 * Connects the desktop's input monitors to the HotkeyMachine and the machine's actions to the
 * callbacks. start registers the monitors, and each event they see goes through handle, which
 * translates it, logs it where asked, and lets the machine decide unless a shortcut is being
 * recorded. The machine's isDown is the shared state: the machine changes it on events, and
 * cancelHeldKey clears it when the choice changes or the recorder takes over. The rest builds the
 * log text for Escape.
 */
#include "Sources/Quendra/Hotkey/Hotkey.hpp"

#include <array>
#include <charconv>

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {
namespace {

std::string lowerHex(uint64_t value) {
    // A 64-bit value needs at most 16 hex digits, so to_chars cannot run out of room here. It
    // writes no terminator, hence the string is built from the two ends.
    std::array<char, 17> digits{};
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return std::string(digits.data(), end);
}

std::string sourceState(int64_t stateID) {
    switch (stateID) {
    case 1: return "hid";
    case 0: return "synthetic(combined)";
    case -1: return "synthetic(private)";
    default: return "unknown(" + std::to_string(stateID) + ")";
    }
}

std::optional<HotkeyMachine::Input> machineInput(const appkit::Event& event) {
    using Kind = HotkeyMachine::EventKind;
    switch (event.type) {
    case appkit::EventType::keyDown:
        return HotkeyMachine::Input{Kind::keyDown, event.keyCode, event.modifierFlags, event.isARepeat};
    case appkit::EventType::keyUp: return HotkeyMachine::Input{Kind::keyUp, event.keyCode, event.modifierFlags};
    case appkit::EventType::flagsChanged:
        return HotkeyMachine::Input{Kind::flagsChanged, event.keyCode, event.modifierFlags};
    case appkit::EventType::otherMouseDown:
    case appkit::EventType::otherMouseUp:
        // The button number travels in the field that holds the key code for keyboard events; the
        // false is isRepeat, which a mouse event does not have.
        return HotkeyMachine::Input{Kind::mouse, event.buttonNumber, event.modifierFlags, false,
                                    event.type == appkit::EventType::otherMouseDown};
    }
    return std::nullopt;
}

}  // namespace

Hotkey::Hotkey(Desktop desktop, HotkeyChoice choice, bool trace, std::function<void()> onPress,
               std::function<void()> onRelease, std::function<void()> onCancel)
    : machine{choice}, trace(trace), desktop_(desktop), onPress_(std::move(onPress)),
      onRelease_(std::move(onRelease)), onCancel_(std::move(onCancel)) {}

bool Hotkey::tracingSwitchedOn(const KeyValueStore& defaults) { return defaults.convertedBool("traceHotkey"); }

void Hotkey::start() {
    // Drops the earlier tokens first, so a second start does not leave two sets of monitors that
    // report each event twice.
    monitors_.clear();
    using appkit::EventType;
    for (EventType type : {EventType::flagsChanged, EventType::keyDown, EventType::keyUp, EventType::otherMouseDown,
                           EventType::otherMouseUp}) {
        // The callbacks hold a bare this. That works because the tokens are a member of this
        // object and the class cannot be copied.
        monitors_.push_back(desktop_.keyboard.addGlobalMonitor(
            appkit::eventMask(type), [this](const appkit::Event& event) { handle(event, false); }));
        monitors_.push_back(desktop_.keyboard.addLocalMonitor(appkit::eventMask(type), [this](const appkit::Event& event) {
            handle(event, true);
            // Handing the event back lets it go on to the app's own windows.
            return std::optional<appkit::Event>(event);
        }));
    }
}

void Hotkey::changeChoice(HotkeyChoice choice) {
    machine.choice = choice;
    cancelHeldKey();
}

void Hotkey::cancelHeldKey() {
    // isDown is cleared before the callback runs, so a call back into this object finds the key up
    // and cannot cancel twice.
    if (std::exchange(machine.isDown, false)) onCancel_();
}

void Hotkey::handle(const appkit::Event& event, bool local) {
    auto input = machineInput(event);
    if (!input) return;
    // Both logs come before the machine sees the event, so they show the state the event met: an
    // Escape that cancels a held key is still logged with the state before the cancel.
    if (event.type == appkit::EventType::keyDown && event.keyCode == appkit::KeyCode::escape) logEscape(event, local);
    if (event.type == appkit::EventType::flagsChanged && trace)
        appLog("key: flagsChanged code=" + std::to_string(event.keyCode) + " flags=" + lowerHex(event.modifierFlags) +
               " down=" + (machine.isDown ? "true" : "false") + " choice=" + machine.choice.storageValue());
    if (ShortcutRecorder::isActive) {
        // Runs for each event during recording, but the callback fires just for the first one that
        // finds the key held.
        cancelHeldKey();
        return;
    }
    auto call = [](const std::function<void()>& callback) {
        if (callback) callback();
    };
    using Action = HotkeyMachine::Action;
    // The three constructor callbacks are called unchecked and must not be empty; the public ones
    // may be left unset and go through call.
    switch (machine.handle(*input)) {
    case Action::press: onPress_(); break;
    case Action::release: onRelease_(); break;
    case Action::cancel: onCancel_(); break;
    case Action::escape: call(onEscape); break;
    case Action::toggleListening: call(onToggleListening); break;
    case Action::cancelAndToggleListening:
        // The held dictation is cancelled before the second action starts, so the two do not
        // overlap.
        onCancel_();
        call(onToggleListening);
        break;
    case Action::pasteLast: call(onPasteLast); break;
    case Action::cancelAndPasteLast:
        onCancel_();
        call(onPasteLast);
        break;
    case Action::none: break;
    }
}

void Hotkey::logEscape(const appkit::Event& event, bool local) const {
    auto front = desktop_.workspace.frontmostApplication();
    std::string frontName = front && front->localizedName ? *front->localizedName : "none";
    std::string state = describeState ? describeState() : "unknown";
    std::string tail = " flags=" + HotkeyChoice::modifierNames(event.modifierFlags) + " " +
                       (local ? "local" : "global") + " front=" + frontName + " while " + state;
    if (!event.source) {
        appLog("key: Escape (no event source)" + tail);
        return;
    }
    const appkit::EventSourceInfo& source = *event.source;
    appLog("key: Escape from " + describeSender(source.processIdentifier) + " source=" + sourceState(source.stateID) +
           " kbdType=" + std::to_string(source.keyboardType) + " userData=" + std::to_string(source.userData) +
           " repeat=" + (event.isARepeat ? "yes" : "no") + tail);
}

// Names the sender by the best source that has an answer: the running app's name and bundle
// identifier, then the executable's path from the process table. When neither gives anything the
// result is plain "unknown", without the pid.
std::string Hotkey::describeSender(int32_t pid) const {
    if (pid == 0) return "pid 0 (no process)";
    if (pid < 0) return "unknown";
    const std::string prefix = "pid " + std::to_string(pid);
    if (pid == desktop_.ownProcessIdentifier) return prefix + " (Quendra itself)";
    std::string description;
    if (auto app = desktop_.workspace.runningApplication(pid)) {
        // Either part may be missing; the comma is added just between two that are present.
        for (const auto& part : {app->localizedName, app->bundleIdentifier})
            if (part) description += (description.empty() ? "" : ", ") + *part;
    }
    if (description.empty())
        if (auto entry = desktop_.processes.entry(pid); entry && entry->executable)
            description = entry->executable->string();
    return description.empty() ? "unknown" : prefix + " (" + description + ")";
}

}  // namespace quendra

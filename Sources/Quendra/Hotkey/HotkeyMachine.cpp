/*
 * Turns each event into one action, remembering just whether the key counts as down and whether
 * Shift was seen. handle picks the rule by the kind of event, and the rule then looks at the kind
 * of key chosen. An action that ends a hold clears isDown on the way out, so the key's own later
 * release yields nothing.
 */
#include "Sources/Quendra/Hotkey/HotkeyMachine.hpp"

#include <utility>

#include "Platform/AppKit/Events.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {
namespace {

namespace flag = appkit::ModifierFlag;
constexpr uint64_t kHoldingModifiers = flag::control | flag::option | flag::command;
// Fn counts against a chosen modifier key but not against a chosen ordinary key, which is tested
// with kHoldingModifiers. Shift is in neither set, since it may accompany a dictation.
constexpr uint64_t kOtherModifiers = kHoldingModifiers | flag::function;
constexpr uint64_t kNoFunction = flag::shift | flag::control | flag::option | flag::command;
constexpr int64_t kEscape = 53;

bool isChord(const GlobalKeys::Chord& chord, int64_t code, uint64_t flags) {
    // The modifiers must match exactly, with fn left out: Control-Option-Shift-W is not
    // Control-Option-W.
    return code == chord.keyCode && (flags & kNoFunction) == chord.modifiers;
}

}  // namespace

HotkeyMachine::Action HotkeyMachine::handle(const Input& input) {
    switch (input.kind) {
    case EventKind::flagsChanged: return flagsChanged(input.code, input.flags);
    case EventKind::keyDown: return keyDown(input.code, input.flags, input.isRepeat);
    case EventKind::keyUp: return keyUp(input.code, input.flags);
    case EventKind::mouse: return mouse(input.code, input.flags, input.mouseDown);
    }
    return Action::none;
}

HotkeyMachine::Action HotkeyMachine::pressNow(uint64_t flags) {
    isDown = true;
    shiftHeld = (flags & flag::shift) != 0;
    return Action::press;
}

HotkeyMachine::Action HotkeyMachine::flagsChanged(int64_t code, uint64_t flags) {
    const uint64_t modifiers = flags & flag::deviceIndependentMask;
    switch (choice.kind) {
    case HotkeyChoice::Kind::modifier: {
        auto keyFlag = HotkeyChoice::modifierFlag(choice.number);
        if (!keyFlag) return Action::none;
        // The chosen key's own flag is taken out, or holding it would count as another modifier.
        // With Right Option, 0xA0000 leaves 0x20000, which is Shift, and the press goes through;
        // 0x180000 leaves Command and it does not.
        const uint64_t others = modifiers & ~*keyFlag;
        if (code == choice.number) {
            if (!(modifiers & *keyFlag)) {
                if (!isDown) return Action::none;
                isDown = false;
                return Action::release;
            }
            if (!(others & kOtherModifiers) && !isDown) return pressNow(modifiers);
            return Action::none;
        }
        if (!isDown) return Action::none;
        if (others & kOtherModifiers) {
            isDown = false;
            return Action::cancel;
        }
        if (others == flag::shift) shiftHeld = true;
        return Action::none;
    }
    case HotkeyChoice::Kind::key:
        if (!isDown) return Action::none;
        if (modifiers & kHoldingModifiers) {
            isDown = false;
            return Action::cancel;
        }
        if (modifiers & flag::shift) shiftHeld = true;
        return Action::none;
    case HotkeyChoice::Kind::mouse: return Action::none;
    }
    return Action::none;
}

HotkeyMachine::Action HotkeyMachine::keyDown(int64_t code, uint64_t flags, bool isRepeat) {
    // Chords are tested before the chosen key and the general cancel below, which would otherwise
    // swallow them while the key is held.
    if (!isRepeat && isChord(GlobalKeys::pasteLast, code, flags)) {
        bool wasDown = std::exchange(isDown, false);
        return wasDown ? Action::cancelAndPasteLast : Action::pasteLast;
    }
    if (isChord(GlobalKeys::toggleListening, code, flags)) {
        bool wasDown = std::exchange(isDown, false);
        return wasDown ? Action::cancelAndToggleListening : Action::toggleListening;
    }
    if (code == kEscape) {
        if (!isDown) return Action::escape;
        isDown = false;
        return Action::cancel;
    }
    if (choice.kind == HotkeyChoice::Kind::key && choice.number == code) {
        // A repeat must not press: after a cancel the key may still be down physically, and its
        // next repeat would start a new dictation. Returning here also keeps the repeats of a held
        // key from reaching the cancel at the end.
        if (isRepeat || isDown || (flags & kHoldingModifiers)) return Action::none;
        return pressNow(flags);
    }
    // With a mouse button chosen, typing does not end the hold; Escape and the chords above still
    // do.
    if (choice.kind == HotkeyChoice::Kind::mouse || !isDown) return Action::none;
    isDown = false;
    return Action::cancel;
}

HotkeyMachine::Action HotkeyMachine::keyUp(int64_t code, uint64_t flags) {
    if (choice.kind != HotkeyChoice::Kind::key || choice.number != code || !isDown) return Action::none;
    isDown = false;
    if (flags & flag::shift) shiftHeld = true;
    return Action::release;
}

HotkeyMachine::Action HotkeyMachine::mouse(int64_t button, uint64_t flags, bool down) {
    if (choice.kind != HotkeyChoice::Kind::mouse || choice.number != button) return Action::none;
    // A second down without an up between them is ignored, which also keeps the shiftHeld of the
    // first.
    if (down) return isDown ? Action::none : pressNow(flags);
    if (!isDown) return Action::none;
    isDown = false;
    if (flags & flag::shift) shiftHeld = true;
    return Action::release;
}

}  // namespace quendra

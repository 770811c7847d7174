/*
 * Supplies a table of event sequences, each with the action expected after every event and the
 * state expected at the end. Short builder functions make the inputs, so a step reads as an event
 * followed by its action. A script starts from a fresh machine, and its steps depend on each
 * other: an action is right only after the ones before it. Keep the order when editing, and add a
 * new script rather than lengthening one that tests something else.
 */
#pragma once
// For tests: the dictation key's edge cases as scripts of events with the action each must give,
// run on the bare machine and through the monitor on the in-memory desktop.
#include <vector>

#include "Sources/Quendra/Hotkey/HotkeyMachine.hpp"

namespace quendra::testing::keyScripts {

using A = HotkeyMachine::Action;
using K = HotkeyMachine::EventKind;

// Flags as the desktop sends them.
inline constexpr uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, fn = 0x800000;

// The flags are the whole modifier state after the change, not just the key that changed: with
// Option held, pressing Shift is flags(56, option | shift), and letting Option go after that is
// flags(61, shift).
inline HotkeyMachine::Input flags(int64_t code, uint64_t f) { return {K::flagsChanged, code, f}; }
inline HotkeyMachine::Input down(int64_t code, uint64_t f = 0, bool repeat = false) { return {K::keyDown, code, f, repeat}; }
inline HotkeyMachine::Input up(int64_t code, uint64_t f = 0) { return {K::keyUp, code, f}; }
// The false fills isRepeat, so that isDown lands in mouseDown, the last field of Input.
inline HotkeyMachine::Input mouse(int64_t button, bool isDown, uint64_t f = 0) { return {K::mouse, button, f, false, isDown}; }

// One event and the action the machine must return for it, Action::none included: a step that
// should do nothing is still checked.
struct Step {
    HotkeyMachine::Input input;
    A action;
};
struct Script {
    const char* name;
    // In force before the first step and unchanged through the script.
    HotkeyChoice choice;
    std::vector<Step> steps;
    // Release and cancel leave shiftHeld as it was, so it can be true with the key up: "shift
    // chosen, a letter typed" ends with a cancel and still expects true.
    bool shiftHeldAtEnd;
    // True for scripts that stop in the middle of a hold, such as "middle button held, letters
    // typed", where neither the letter nor Command ends it.
    bool downAtEnd;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
inline const std::vector<Script>& all() {
    const HotkeyChoice rightOption = HotkeyChoice::rightOption();
    const HotkeyChoice f5 = HotkeyChoice::key(96);
    const HotkeyChoice middle = HotkeyChoice::mouse(2);
    // Several rows differ in one detail that decides the outcome. Key 58 sets the same Option flag
    // as key 61, but its code is not the chosen one, so the hold goes on. Button 96 has the number
    // of f5 but is the wrong kind of input. Fn cancels a held Right Option, yet Control-Option-W
    // with fn still toggles, because chords ignore fn. A repeated Control-Option-V does nothing,
    // while a repeated Control-Option-W toggles again. Extra Shift breaks the chord, which leaves
    // an ordinary key: a cancel while held, nothing when idle.
    static const std::vector<Script> scripts = {
        {"right option alone", rightOption, {{flags(61, option), A::press}, {flags(61, 0), A::release}}, false, false},
        {"shift then right option", rightOption, {{flags(56, shift), A::none}, {flags(61, shift | option), A::press}},
         true, true},
        {"command held then right option", rightOption,
         {{flags(55, command), A::none}, {flags(61, command | option), A::none}}, false, false},
        {"right option held, command pressed", rightOption,
         {{flags(61, option), A::press}, {flags(55, option | command), A::cancel}, {flags(61, command), A::none}},
         false, false},
        {"right option held, a letter typed", rightOption, {{flags(61, option), A::press}, {down(0, option), A::cancel}},
         false, false},
        {"right option held, shift pressed", rightOption,
         {{flags(61, option), A::press}, {flags(56, option | shift), A::none}, {flags(61, shift), A::release}}, true,
         false},
        {"right option held, fn pressed", rightOption, {{flags(61, option), A::press}, {flags(63, option | fn), A::cancel}},
         false, false},
        {"the other option key sets the same flag", rightOption,
         {{flags(61, option), A::press}, {flags(58, option), A::none}}, false, true},
        {"right option released without a press", rightOption, {{flags(61, 0), A::none}}, false, false},
        {"a modifier outside the table", HotkeyChoice::modifier(57), {{flags(57, 0x10000), A::none}}, false, false},
        {"shift chosen, a letter typed", HotkeyChoice::modifier(60),
         {{flags(60, shift), A::press}, {down(0, shift), A::cancel}}, true, false},
        {"f5 press, repeats, release", f5,
         {{down(96), A::press}, {down(96, 0, true), A::none}, {down(96, 0, true), A::none}, {up(96), A::release}}, false,
         false},
        {"f5 with command held", f5, {{down(96, command), A::none}, {up(96, command), A::none}}, false, false},
        {"f5 held, another key typed", f5, {{down(96), A::press}, {down(0), A::cancel}, {up(96), A::none}}, false, false},
        {"f5 held, control pressed", f5, {{down(96), A::press}, {flags(59, control), A::cancel}}, false, false},
        {"f5 held, shift pressed", f5, {{down(96), A::press}, {flags(56, shift), A::none}, {up(96, shift), A::release}},
         true, false},
        {"middle button press and release", middle, {{mouse(2, true), A::press}, {mouse(2, false), A::release}}, false,
         false},
        {"middle button held, letters typed", middle,
         {{mouse(2, true), A::press}, {down(0), A::none}, {flags(55, command), A::none}}, false, true},
        {"middle button held, escape", middle, {{mouse(2, true), A::press}, {down(53), A::cancel}}, false, false},
        {"middle button down twice, other buttons", middle,
         {{mouse(2, true, shift), A::press}, {mouse(2, true), A::none}, {mouse(3, false), A::none}}, true, true},
        {"a mouse button for a key choice", f5, {{mouse(96, true), A::none}}, false, false},
        {"control-option-v idle, repeat", rightOption,
         {{down(9, control | option), A::pasteLast}, {down(9, control | option, true), A::none}}, false, false},
        {"control-option-v while held", rightOption,
         {{flags(61, option), A::press}, {down(9, control | option), A::cancelAndPasteLast}}, false, false},
        {"control-option-w repeats toggle again", rightOption,
         {{down(13, control | option), A::toggleListening}, {down(13, control | option, true), A::toggleListening},
          {down(13, control | option | fn), A::toggleListening}},
         false, false},
        {"control-option-w while held", f5,
         {{down(96), A::press}, {down(13, control | option), A::cancelAndToggleListening}}, false, false},
        {"control-option-shift-w while held cancels", f5,
         {{down(96), A::press}, {down(13, control | option | shift), A::cancel}}, false, false},
        {"control-option-shift-w idle", rightOption, {{down(13, control | option | shift), A::none}}, false, false},
        {"escape idle, repeats", rightOption,
         {{down(53), A::escape}, {down(53, 0, true), A::escape}, {down(53, command), A::escape}}, false, false},
        {"escape while held", rightOption, {{flags(61, option), A::press}, {down(53, option), A::cancel}}, false, false},
    };
    return scripts;
}

}  // namespace quendra::testing::keyScripts

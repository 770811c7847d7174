/*
 * Drives a Hotkey with events typed on the in-memory desktop and checks which callbacks run and
 * which lines reach the log. The fixture's make() builds and starts a Hotkey whose callbacks
 * append a word to one shared list, and takeCalls() hands that list over and empties it, so an
 * expectation covers just the events since the last one. An event goes from type(), click() or
 * send() through the desktop's keyboard and main loop to the monitors, then to the machine and on
 * to a callback. Two running Hotkeys would both write to the list, so a test that makes a second
 * one drops the first before it types again.
 */
#include "Sources/Quendra/Hotkey/Hotkey.hpp"

#include "Sources/Quendra/Hotkey/HotkeyEdgeCases.hpp"
#include "Sources/Quendra/Hotkey/HotkeyTestDesktop.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <memory>

namespace quendra {
namespace {

using appkit::EventType;
constexpr uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
// Joined to option in the events of key 61 when it goes down: 0x80000 | 0x40 gives 0x80040, the
// "80040" of the trace lines further down.
constexpr uint64_t rightOptionBit = 0x40;

// The callbacks capture the fixture and the Hotkey is given the desktop's parts, so a Hotkey must
// not outlive the test body. Holding it in a local unique_ptr takes care of that.
class HotkeyTest : public testing::HotkeyTestDesktop {
protected:
    std::unique_ptr<Hotkey> make(HotkeyChoice choice, bool trace = false, bool optionalCallbacks = true) {
        auto hotkey = std::make_unique<Hotkey>(
            Hotkey::Desktop{desktop.keyboard(), desktop.workspace(), processes, desktop::MemoryDesktop::ownPid}, choice,
            trace, [this] { calls.push_back("press"); }, [this] { calls.push_back("release"); },
            [this] { calls.push_back("cancel"); });
        // Started before the three optional callbacks are set: they still run in the tests, so
        // they may be given to a Hotkey that is already listening.
        hotkey->start();
        if (optionalCallbacks) {
            hotkey->onEscape = [this] { calls.push_back("escape"); };
            hotkey->onToggleListening = [this] { calls.push_back("toggle"); };
            hotkey->onPasteLast = [this] { calls.push_back("pasteLast"); };
        }
        return hotkey;
    }
    // Leaves an empty list behind, so an unexpected call shows up in the next expectation and is
    // not mixed with older ones.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Runs the same typing twice, first with Files in front and then with this application, because
// events of other applications and of its own reach a Hotkey by different monitors. The results
// must be equal.
TEST_F(HotkeyTest, EventsOfOtherAppsAndOfThisOneReachTheCallbacksAndPassOn) {
    auto hotkey = make(HotkeyChoice::rightOption());
    EXPECT_EQ(hotkey->monitorCount(), 10u);
    for (bool ownInFront : {false, true}) {
        SCOPED_TRACE(ownInFront ? "local" : "global");
        if (ownInFront) desktop.application().activate();
        // A plain tap: down gives "press", up gives "release".
        type(EventType::flagsChanged, 61, option | rightOptionBit);
        type(EventType::flagsChanged, 61, 0);
        type(EventType::flagsChanged, 61, option | rightOptionBit);
        type(EventType::keyDown, 0, option, false, "a");  // a letter typed while held
        // Gives no "release", because the letter has already cancelled the hold.
        type(EventType::flagsChanged, 61, 0);
        type(EventType::flagsChanged, 61, option | rightOptionBit);
        type(EventType::keyDown, 9, control | option);  // Control-Option-V while held
        // The repeat of key 9 adds no second "pasteLast", while the repeat of key 13 below does
        // give a second "toggle".
        type(EventType::keyDown, 9, control | option, true);
        type(EventType::keyDown, 13, control | option);
        type(EventType::keyDown, 13, control | option, true);
        // Key 61 is never let go at the end of a pass, yet the second pass opens with "press"
        // again: the cancel had already ended the hold.
        type(EventType::keyDown, 53);
        EXPECT_EQ(takeCalls(), (Calls{"press", "release", "press", "cancel", "press", "cancel", "pasteLast", "toggle",
                                      "toggle", "escape"}));
    }
    // The Hotkey only listens; whatever it reacts to must still reach the application in front.
    EXPECT_TRUE(desktop.keyboard().swallowedEvents().empty());
    hotkey->start();  // replaces the monitors: nothing is heard twice
    EXPECT_EQ(hotkey->monitorCount(), 10u);
    type(EventType::keyDown, 53);
    EXPECT_EQ(takeCalls(), Calls{"escape"});
}

// Every edge case of the machine, typed on the desktop: the callbacks follow the actions.
TEST_F(HotkeyTest, EdgeCasesTypedOnTheDesktopReachTheirCallbacks) {
    using Action = HotkeyMachine::Action;
    // Translates an action of the machine into the calls it should cause. The two combined actions
    // stand for two calls, with the cancel first.
    auto callbacksOf = [](Action action) -> Calls {
        switch (action) {
        case Action::press: return {"press"};
        case Action::release: return {"release"};
        case Action::cancel: return {"cancel"};
        case Action::escape: return {"escape"};
        case Action::toggleListening: return {"toggle"};
        case Action::cancelAndToggleListening: return {"cancel", "toggle"};
        case Action::pasteLast: return {"pasteLast"};
        case Action::cancelAndPasteLast: return {"cancel", "pasteLast"};
        case Action::none: return {};
        }
        return {};
    };
    for (const auto& script : testing::keyScripts::all()) {
        SCOPED_TRACE(script.name);
        // A new Hotkey for each script, gone at the end of the round, so neither a held key nor a
        // monitor carries over into the next script.
        auto hotkey = make(script.choice);
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const auto& input = script.steps[i].input;
            appkit::Event event;
            event.modifierFlags = input.flags;
            event.isARepeat = input.isRepeat;
            switch (input.kind) {
            case HotkeyMachine::EventKind::flagsChanged: event.type = EventType::flagsChanged; break;
            case HotkeyMachine::EventKind::keyDown: event.type = EventType::keyDown; break;
            case HotkeyMachine::EventKind::keyUp: event.type = EventType::keyUp; break;
            case HotkeyMachine::EventKind::mouse:
                event.type = input.mouseDown ? EventType::otherMouseDown : EventType::otherMouseUp;
                break;
            }
            // The script's code is a button number for mouse input and a key code for everything
            // else.
            if (input.kind == HotkeyMachine::EventKind::mouse) event.buttonNumber = input.code;
            else event.keyCode = static_cast<uint16_t>(input.code);
            send(event);
            // Compared after every step rather than once at the end, so a failure names the step,
            // and a callback that comes one event late is not hidden.
            EXPECT_EQ(takeCalls(), callbacksOf(script.steps[i].action)) << "step " << i;
        }
        // No callback reports Shift, so it is read from the machine itself.
        EXPECT_EQ(hotkey->machine.shiftHeld, script.shiftHeldAtEnd);
    }
    EXPECT_TRUE(desktop.keyboard().swallowedEvents().empty());
}

TEST_F(HotkeyTest, CombinedActionsCancelFirstAndMissingCallbacksAreSkipped) {
    auto hotkey = make(HotkeyChoice::key(96));
    type(EventType::keyDown, 96);
    type(EventType::keyDown, 13, control | option);
    // Presses again without a key up in between, since the combined action before it ended the
    // hold.
    type(EventType::keyDown, 96);
    type(EventType::keyDown, 9, control | option);
    EXPECT_EQ(takeCalls(), (Calls{"press", "cancel", "toggle", "press", "cancel", "pasteLast"}));

    auto bare = make(HotkeyChoice::mouse(2), false, false);
    // Its callbacks are all set, so if it were still listening, the Escape below would add
    // "escape" to the shared list.
    hotkey.reset();  // its monitors go with it
    type(EventType::keyDown, 53);                    // no Escape callback
    type(EventType::keyDown, 9, control | option);   // no paste callback
    type(EventType::keyDown, 13, control | option);  // no listening callback
    click(EventType::otherMouseDown, 2, shift);
    // The action here is cancel and paste. With no paste callback the cancel half must still run,
    // which gives "press", "cancel".
    type(EventType::keyDown, 9, control | option);
    EXPECT_EQ(takeCalls(), (Calls{"press", "cancel"}));
    // Shift came with the click; the key event after it carried no Shift, and the value is still
    // true.
    EXPECT_TRUE(bare->machine.shiftHeld);
}

// Changing the choice while nothing is held calls nothing; changing it during a hold cancels that
// hold, so that a "press" is not left without an end.
TEST_F(HotkeyTest, AChoiceChangeLetsTheHeldKeyGo) {
    auto hotkey = make(HotkeyChoice::rightOption());
    hotkey->changeChoice(HotkeyChoice::key(105));
    EXPECT_EQ(takeCalls(), Calls{});
    type(EventType::keyDown, 105);
    hotkey->changeChoice(HotkeyChoice::mouse(3));
    EXPECT_FALSE(hotkey->machine.isDown);
    // The key up of the old choice comes after the change and must give neither a second cancel
    // nor a release.
    type(EventType::keyUp, 105);
    click(EventType::otherMouseDown, 3);
    EXPECT_EQ(takeCalls(), (Calls{"press", "cancel", "press"}));
}

TEST_F(HotkeyTest, WhileTheRecorderRecordsNoPressReachesTheController) {
    auto hotkey = make(HotkeyChoice::rightOption());
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    // A static flag, shared by all tests of the program, so it has to be false again before this
    // one ends.
    ShortcutRecorder::isActive = true;
    type(EventType::keyDown, 0, option, false, "a");
    type(EventType::flagsChanged, 61, 0);
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    type(EventType::keyDown, 53);
    ShortcutRecorder::isActive = false;
    // The hold from before the recording ends in a cancel. The new press of key 61 and the Escape
    // made while the recorder was active give nothing.
    EXPECT_EQ(takeCalls(), (Calls{"press", "cancel"}));
    EXPECT_FALSE(hotkey->machine.isDown);
    // Once the recorder is done, an up and a fresh down of the key work as usual.
    type(EventType::flagsChanged, 61, 0);
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    EXPECT_EQ(takeCalls(), Calls{"press"});
}

TEST_F(HotkeyTest, TraceLinesOnlyWhenTracing) {
    MemoryStore defaults;
    EXPECT_FALSE(Hotkey::tracingSwitchedOn(defaults));
    // The text "yes" counts as on; the setting need not be stored as a boolean.
    defaults.set(DefaultsValue("yes"), "traceHotkey");
    EXPECT_TRUE(Hotkey::tracingSwitchedOn(defaults));
    auto quiet = make(HotkeyChoice::rightOption());
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    type(EventType::flagsChanged, 61, 0);
    EXPECT_EQ(logMessages(), std::vector<std::string>{});
    quiet.reset();
    auto traced = make(HotkeyChoice::rightOption(), Hotkey::tracingSwitchedOn(defaults));
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    type(EventType::flagsChanged, 61, 0x100);
    type(EventType::flagsChanged, 55, command | 0x08);
    // The down field is the state before the event is handled: the press of key 61 says false and
    // its release says true. Flags are in hexadecimal, and a modifier that is not the chosen key,
    // 55 here, is traced too.
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "key: flagsChanged code=61 flags=80040 down=false choice=rightOption",
                                 "key: flagsChanged code=61 flags=100 down=true choice=rightOption",
                                 "key: flagsChanged code=55 flags=100008 down=false choice=rightOption",
                             }));
}

TEST_F(HotkeyTest, EveryEscapeIsLoggedWithWhereItCameFrom) {
    auto hotkey = make(HotkeyChoice::rightOption());
    // Two processes that are not applications on the desktop: one with a known path, which the log
    // shows, and one without, which ends up as "unknown".
    processes.entries[77] = {1, "xdotool", std::filesystem::path("/usr/bin/xdotool")};
    processes.entries[78] = {1, "ghost", std::nullopt};
    type(EventType::keyDown, 53);  // no source, no state callback
    hotkey->describeState = [] { return std::string("recording (hands-free)"); };
    struct Row {
        appkit::EventSourceInfo source;
        bool repeat;
        uint64_t flags;
        const char* from;
    };
    // The source's numbers are process, state, keyboard type and user data. The rows go through
    // the ways a process is described: 0, this application, a running application with its name
    // and identifier, a path from the process table, and two that cannot be resolved, 78 and -5.
    const Row rows[] = {
        {{0, 1, 40, 0}, false, 0, "pid 0 (no process) source=hid kbdType=40 userData=0 repeat=no flags=none"},
        {{desktop::MemoryDesktop::ownPid, 0, 40, 5}, true, command,
         "pid 4242 (Quendra itself) source=synthetic(combined) kbdType=40 userData=5 repeat=yes flags=Super"},
        {{filesPid, -1, 0, 0}, false, control | shift,
         "pid 900 (Files, org.gnome.Nautilus) source=synthetic(private) kbdType=0 userData=0 repeat=no flags=Ctrl+Shift"},
        {{77, 7, 3, -2}, false, 0, "pid 77 (/usr/bin/xdotool) source=unknown(7) kbdType=3 userData=-2 repeat=no flags=none"},
        {{78, 1, 0, 0}, false, 0, "unknown source=hid kbdType=0 userData=0 repeat=no flags=none"},
        {{-5, 1, 0, 0}, false, 0, "unknown source=hid kbdType=0 userData=0 repeat=no flags=none"},
    };
    for (const auto& row : rows) {
        appkit::Event escape;
        escape.keyCode = 53;
        escape.isARepeat = row.repeat;
        escape.modifierFlags = row.flags;
        escape.source = row.source;
        send(escape);
    }
    desktop.application().activate();
    type(EventType::keyDown, 53, option);
    // With this application gone nobody is in front: the line says front=none, and the event
    // counts as global.
    desktop.model().quit(desktop::MemoryDesktop::ownPid);
    type(EventType::keyDown, 53);
    hotkey.reset();

    std::vector<std::string> want{"key: Escape (no event source) flags=none global front=Files while unknown"};
    for (const auto& row : rows) want.push_back(std::string("key: Escape from ") + row.from + " global front=Files while recording (hands-free)");
    want.push_back("key: Escape (no event source) flags=Alt local front=Quendra while recording (hands-free)");
    want.push_back("key: Escape (no event source) flags=none global front=none while recording (hands-free)");
    EXPECT_EQ(logMessages(), want);
    // One Escape before the rows, six from them and two after make nine. Neither modifiers nor a
    // repeat keep the callback from running.
    EXPECT_EQ(takeCalls(), Calls(9, "escape"));
}

}  // namespace
}  // namespace quendra

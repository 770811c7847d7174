#include "Platform/X11/X11Keyboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <ostream>
#include <thread>
#include <vector>

#include "Platform/Foundation/Process.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

// Last: X's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace appkit {
// Failures print events readably.
void PrintTo(const Event& event, std::ostream* out) {
    static const char* const kTypes[] = {"flagsChanged", "keyDown", "keyUp", "otherMouseDown", "otherMouseUp"};
    *out << kTypes[int(event.type)] << " code=" << event.keyCode << " button=" << event.buttonNumber << " flags=0x"
         << std::hex << event.modifierFlags << std::dec << (event.isARepeat ? " repeat" : "") << " chars=\""
         << event.charactersIgnoringModifiers << "\"";
}
}  // namespace appkit

namespace x11desktop {
namespace {

using appkit::Event;
using appkit::EventType;
using namespace appkit::ModifierFlag;
using qtdesktop::testing::waitUntil;
using testing::runTool;

constexpr appkit::EventMask kAllEvents =
    appkit::eventMask(EventType::flagsChanged) | appkit::eventMask(EventType::keyDown) |
    appkit::eventMask(EventType::keyUp) | appkit::eventMask(EventType::otherMouseDown) |
    appkit::eventMask(EventType::otherMouseUp);

Event flagsChange(uint16_t code, uint64_t flags) {
    Event event;
    event.type = EventType::flagsChanged;
    event.keyCode = code;
    event.modifierFlags = flags;
    return event;
}

Event key(EventType type, uint16_t code, uint64_t flags, std::string characters, bool repeat = false) {
    Event event;
    event.type = type;
    event.keyCode = code;
    event.modifierFlags = flags;
    event.charactersIgnoringModifiers = std::move(characters);
    event.isARepeat = repeat;
    return event;
}

// The global monitor of one keyboard, recording what it hears.
struct Recorder {
    X11Keyboard keyboard;
    std::vector<Event> events;
    foundation::ObserverToken token =
        keyboard.addGlobalMonitor(kAllEvents, [this](const Event& event) { events.push_back(event); });

    // Everything sent so far has come back through the server once a marker arrives: a click
    // of the ninth button, which the terminals of these tests ignore.
    void settle() {
        runTool("xdotool", {"click", "9"});
        ASSERT_TRUE(waitUntil([&] { return !events.empty() && isMarker(events.back()) &&
                                           events.back().type == EventType::otherMouseUp; }));
        std::erase_if(events, isMarker);
    }
    static bool isMarker(const Event& event) {
        return (event.type == EventType::otherMouseDown || event.type == EventType::otherMouseUp) &&
               event.buttonNumber == 4;
    }
    std::vector<Event> eventsOfKey(uint16_t code) const {
        std::vector<Event> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [&](const Event& event) { return event.keyCode == code; });
        return found;
    }
};

class X11KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DESKTOP();
        recorder = std::make_unique<Recorder>();
    }
    void TearDown() override {
        if (!recorder) return;
        runTool("xset", {"r", "rate", "660", "25"});  // the server's defaults
        if (numLockOn) runTool("xdotool", {"key", "Num_Lock"});
    }
    std::unique_ptr<Recorder> recorder;
    bool numLockOn = false;
};

TEST_F(X11KeyboardTest, AHeldRightAltIsOnePressAndOneReleaseWhateverTheRepeatAndLocks) {
    struct Case {
        const char* name;
        bool fastRepeat;
        bool numLock;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"fast repeat", true, false}, Case{"NumLock on", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.fastRepeat) runTool("xset", {"r", "rate", "200", "30"});
        if (c.numLock && !numLockOn) {
            runTool("xdotool", {"key", "Num_Lock"});
            numLockOn = true;
        }
        recorder->settle();
        recorder->events.clear();
        runTool("xdotool", {"keydown", "Alt_R", "sleep", "2", "keyup", "Alt_R"});
        recorder->settle();
        // xdotool also holds Left Alt for the Alt modifier while it sends Right Alt.
        std::vector<Event> rightAlt = recorder->eventsOfKey(61);
        ASSERT_EQ(rightAlt.size(), 2u);
        EXPECT_EQ(rightAlt[0].type, EventType::flagsChanged);
        EXPECT_EQ(rightAlt[0].modifierFlags & (option | 0x40), option | 0x40);
        EXPECT_EQ(rightAlt[1], flagsChange(61, 0));
    }
}

// A tool that types a symbol the layout lacks (xdotool's Alt_R under a German layout) maps it to
// a spare key code only around each event: the key's release is the release of the key it went
// down as, whatever the keymap says by then.
TEST_F(X11KeyboardTest, AKeyIsReleasedAsTheKeyItWentDownAsWhateverTheKeymapSaysMeanwhile) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* symbols = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perCode);
    KeyCode spare = 0;
    for (int code = last; code >= first && !spare; --code)
        if (std::all_of(symbols + (code - first) * perCode, symbols + (code - first + 1) * perCode,
                        [](KeySym symbol) { return symbol == NoSymbol; }))
            spare = KeyCode(code);
    XFree(symbols);
    ASSERT_NE(spare, 0) << "no key code without a symbol";
    auto mapSpare = [&](KeySym symbol) {
        XChangeKeyboardMapping(display, spare, 1, &symbol, 1);
        XSync(display, False);
        recorder->settle();  // the keyboard has read the new keymap
    };
    mapSpare(XK_Alt_R);
    recorder->events.clear();
    XTestFakeKeyEvent(display, spare, True, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(waitUntil([&] { return !recorder->eventsOfKey(61).empty(); })) << "the press was not heard";
    mapSpare(NoSymbol);
    XTestFakeKeyEvent(display, spare, False, CurrentTime);
    XSync(display, False);
    recorder->settle();
    XCloseDisplay(display);
    const std::vector<Event> rightAlt = recorder->eventsOfKey(61);
    ASSERT_EQ(rightAlt.size(), 2u);
    EXPECT_EQ(rightAlt[1], flagsChange(61, 0));
}

TEST_F(X11KeyboardTest, AKeyHeldPastTheRepeatDelayIsOnePressAndOneRelease) {
    runTool("xset", {"r", "rate", "200", "30"});
    recorder->settle();
    recorder->events.clear();
    runTool("xdotool", {"keydown", "Insert", "sleep", "1", "keyup", "Insert"});
    recorder->settle();
    std::vector<Event> insert = recorder->eventsOfKey(114);
    EXPECT_EQ(insert, (std::vector<Event>{key(EventType::keyDown, 114, 0, ""), key(EventType::keyUp, 114, 0, "")}));
}

TEST_F(X11KeyboardTest, AChordIsSeenWithBothSidesFlagsAndStillReachesTheFocusedTerminal) {
    testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    recorder->settle();
    recorder->events.clear();
    runTool("xdotool", {"keydown", "Control_L", "keydown", "Alt_L", "key", "l", "keyup", "Alt_L", "keyup", "Control_L"});
    recorder->settle();
    const uint64_t both = control | 0x01 | option | 0x20;
    EXPECT_EQ(recorder->events, (std::vector<Event>{flagsChange(59, control | 0x01), flagsChange(58, both),
                                                     key(EventType::keyDown, 37, both, "l"),
                                                     key(EventType::keyUp, 37, both, "l"),
                                                     flagsChange(58, control | 0x01), flagsChange(59, 0)}));
    // Ctrl+L is form feed; xterm sends Alt as the eighth bit, U+008C in its UTF-8.
    ASSERT_TRUE(waitUntil([&] { return !terminal.received().empty(); }));
    EXPECT_EQ(terminal.received(), "\xc2\x8c");
}

TEST_F(X11KeyboardTest, ModifierStateNowTellsTheSides) {
    EXPECT_EQ(recorder->keyboard.modifierFlags(), 0u);
    runTool("xdotool", {"keydown", "Shift_L", "keydown", "Alt_R"});
    const uint64_t held = recorder->keyboard.modifierFlags();
    EXPECT_EQ(held & (shift | 0x02 | 0x04), shift | 0x02) << "left shift only";
    EXPECT_EQ(held & (option | 0x40), option | 0x40);
    EXPECT_EQ(held & (control | command), 0u);
    runTool("xdotool", {"keyup", "Alt_R", "keyup", "Shift_L"});
    EXPECT_EQ(recorder->keyboard.modifierFlags(), 0u);
}

// A question to the server (the held modifiers, as a menu asks while it is built) reads the
// events that came before its answer off the socket: they still reach the monitors, although
// nothing more arrives to wake the loop.
TEST_F(X11KeyboardTest, AKeyReadAlongWithTheAnswerToAQuestionStillReachesTheMonitors) {
    recorder->settle();
    recorder->events.clear();
    // Sent while no event loop runs, so the press waits unread on the socket.
    ASSERT_EQ(foundation::runProcess({"/usr/bin/xdotool", "keydown", "Alt_R"}).exitStatus, 0);
    EXPECT_EQ(recorder->keyboard.modifierFlags() & option, option);
    EXPECT_TRUE(waitUntil([&] { return recorder->eventsOfKey(61).size() == 1u; }, 2)) << "the press never came";
    runTool("xdotool", {"keyup", "Alt_R"});
    recorder->settle();
    EXPECT_EQ(recorder->eventsOfKey(61).size(), 2u);
}

TEST_F(X11KeyboardTest, SideButtonsAreOtherMouseButtonsAndTheLeftOneIsNot) {
    recorder->settle();
    recorder->events.clear();
    runTool("xdotool", {"click", "1", "click", "8", "click", "2"});
    recorder->settle();
    std::vector<std::pair<EventType, int64_t>> buttons;
    for (const Event& event : recorder->events) buttons.emplace_back(event.type, event.buttonNumber);
    EXPECT_EQ(buttons, (std::vector<std::pair<EventType, int64_t>>{{EventType::otherMouseDown, 3},
                                                                    {EventType::otherMouseUp, 3},
                                                                    {EventType::otherMouseDown, 2},
                                                                    {EventType::otherMouseUp, 2}}));
}

TEST_F(X11KeyboardTest, ARemovedMonitorHearsNothingMore) {
    recorder->token.reset();
    runTool("xdotool", {"key", "a"});
    std::vector<Event> other;
    auto token = recorder->keyboard.addGlobalMonitor(kAllEvents, [&](const Event& event) { other.push_back(event); });
    runTool("xdotool", {"key", "F12"});
    EXPECT_TRUE(waitUntil([&] { return other.size() == 2; }));
    EXPECT_TRUE(recorder->events.empty());
}

}  // namespace
}  // namespace x11desktop

namespace x11desktop {
namespace {

class X11KeyPostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DESKTOP();
        keyboard = std::make_unique<X11Keyboard>();
        terminal = std::make_unique<testing::LoggingTerminal>();
        other = std::make_unique<testing::LoggingTerminal>();
        ASSERT_TRUE(terminal->started() && other->started());
    }
    std::unique_ptr<X11Keyboard> keyboard;
    std::unique_ptr<testing::LoggingTerminal> terminal, other;
};

// The primary selection's owner (xclip) stays for one read. xclip takes the selection, then
// forks into the background for that read: the process started ends once it owns the selection,
// which on a loaded machine may take a while.
void setPrimaryText(const std::string& text) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "primary", "-loops", "1"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(text.data(), qint64(text.size()));
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(30000)) << "xclip never took the primary selection";
    ASSERT_EQ(xclip.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(xclip.exitCode(), 0);
}

// Holds a key down through XTest on a connection of its own and lets it go `after` seconds
// later from a thread: no program to start then, so the release comes on time also on a loaded
// machine, while the main thread is inside a call that waits for it.
class HeldKey {
public:
    HeldKey(KeySym keysym, double after) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        code_ = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code_, True, CurrentTime);
        XSync(display_, False);
        release_ = std::thread([this, after] {
            std::this_thread::sleep_for(std::chrono::duration<double>(after));
            XTestFakeKeyEvent(display_, code_, False, CurrentTime);
            XSync(display_, False);
        });
    }
    ~HeldKey() {
        if (release_.joinable()) release_.join();
        if (display_) XCloseDisplay(display_);
    }
    bool pressed() const { return display_ && code_ != 0; }

private:
    Display* display_;
    KeyCode code_ = 0;
    std::thread release_;
};

// A stock xterm pastes the primary selection on Shift+Insert, which Command-V becomes there.
TEST_F(X11KeyPostingTest, CommandVPastesThePrimarySelectionIntoTheXtermInFrontAndReturnFollows) {
    EXPECT_TRUE(keyboard->canPostEvents());
    ASSERT_NO_FATAL_FAILURE(setPrimaryText("hello from the loan"));
    terminal->focus();
    EXPECT_EQ(keyboard->pasteSource(), appkit::PasteSource::primarySelection);
    EXPECT_TRUE(keyboard->postKey(terminal->pid(), appkit::KeyCode::v, true, command));
    EXPECT_TRUE(keyboard->postKey(terminal->pid(), appkit::KeyCode::v, false, command));
    EXPECT_TRUE(terminal->waitForReceived("hello from the loan"));
    EXPECT_TRUE(keyboard->postKey(terminal->pid(), appkit::KeyCode::returnKey, true, 0));
    EXPECT_TRUE(terminal->waitForReceived("hello from the loan\r"));
    EXPECT_EQ(keyboard->modifierFlags(), 0u) << "every modifier it pressed is up";
    EXPECT_EQ(other->received(), "");
}

TEST_F(X11KeyPostingTest, AKeyForAnAppNotInFrontOrWithoutAChordIsNotPosted) {
    terminal->focus();
    EXPECT_FALSE(keyboard->postKey(other->pid(), appkit::KeyCode::returnKey, true, 0));
    EXPECT_FALSE(keyboard->postKey(terminal->pid(), appkit::KeyCode::z, true, command)) << "no undo in terminals";
    EXPECT_TRUE(keyboard->postKey(std::nullopt, appkit::KeyCode::returnKey, true, 0)) << "to whatever has the focus";
    EXPECT_TRUE(terminal->waitForReceived("\r"));
    qtdesktop::testing::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(other->received(), "");
    EXPECT_EQ(terminal->received(), "\r");
}

TEST_F(X11KeyPostingTest, WaitsForTheUsersModifiersAndGivesUpWhileTheyStayDown) {
    terminal->focus();
    testing::runTool("xdotool", {"keydown", "Shift_R"});
    EXPECT_FALSE(keyboard->postKey(terminal->pid(), appkit::KeyCode::returnKey, true, 0));
    testing::runTool("xdotool", {"keyup", "Shift_R"});
    EXPECT_EQ(terminal->received(), "");
    {
        // Right Control down now, up 0.3 s later: while the key is being posted.
        HeldKey control(XK_Control_R, 0.3);
        ASSERT_TRUE(control.pressed());
        ASSERT_NE(keyboard->modifierFlags() & appkit::ModifierFlag::control, 0u);
        EXPECT_TRUE(keyboard->postKey(terminal->pid(), appkit::KeyCode::returnKey, true, 0));
    }
    EXPECT_TRUE(terminal->waitForReceived("\r"));
    EXPECT_EQ(terminal->received(), "\r") << "not Ctrl+Return";
}

}  // namespace
}  // namespace x11desktop

/*
 * Checks the wrong-key hint at two levels. The fixture sends events through the in-memory keyboard
 * and clock, which covers the monitor, the timer and the clearing; the plain tests call the static
 * hintText() with bare values to check the wording and the letter rule. In the fixture an ignored
 * key leaves an earlier hint in place, so the order of the presses within a test matters.
 */
#include "Sources/Quendra/Onboarding/WrongKeyWatcher.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Hotkey/ModifierKeys.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using appkit::Event;
using appkit::EventType;

// The end of each hint in the fixture tests, whose shortcut is Right Super.
const std::string tryRightCommand = ". Quendra listens for Right Super. Try that one.";

Event modifier(uint16_t keyCode, uint64_t flags) {
    Event event;
    event.type = EventType::flagsChanged;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}
// The type stays at the Event's default, which handle() has to take as a key press for the letter
// hints below to appear.
Event key(uint16_t keyCode, std::string characters, uint64_t flags = 0) {
    Event event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.charactersIgnoringModifiers = std::move(characters);
    return event;
}

// Keeps a started watcher on a fake desktop, with Right Super as the shortcut. The two flags are
// what the watcher's window callbacks return, read anew at each event, so a test changes the
// situation by setting a flag between presses.
class WrongKeyWatcherTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make().hotkey = HotkeyChoice::modifier(54);  // Right Super
        desktop.application().activate();  // the setup window has the keyboard
        watcher = std::make_unique<WrongKeyWatcher>(
            desktop.keyboard(), desktop.dispatcher().mainLoop(), *settings,
            WrongKeyWatcher::Windows{[this] { return setupWindowIsKey; }, [this] { return textFieldHasFocus; }});
        watcher->start();
    }
    void TearDown() override {
        // A static flag: left on, it would silence the watcher in the tests that follow.
        ShortcutRecorder::isActive = false;
        SettingsFixture::TearDown();
    }
    std::optional<std::string> press(const Event& event) {
        desktop.keyboard().simulate(event);
        // Runs what is due now without moving the clock, so the hint's 6 s do not start to run
        // out.
        desktop.advance(0);
        return watcher->hint();
    }

    desktop::MemoryDesktop desktop;
    bool setupWindowIsKey = true, textFieldHasFocus = false;
    std::unique_ptr<WrongKeyWatcher> watcher;
};

TEST_F(WrongKeyWatcherTest, TheOtherCommandKeyGivesAHintThatClearsAfterSixSecondsAndNoKeyIsSwallowed) {
    EXPECT_EQ(press(modifier(55, appkit::ModifierFlag::command | 0x08)), "You pressed Left Super" + tryRightCommand);
    // 5.9 s is just short of the delay; 0.2 s more makes 6.1 s, just past it.
    desktop.advance(5.9);
    EXPECT_TRUE(watcher->hint());
    desktop.advance(0.2);
    EXPECT_FALSE(watcher->hint());
    // Shows that the monitor handed the event back.
    EXPECT_TRUE(desktop.keyboard().swallowedEvents().empty());
}

TEST_F(WrongKeyWatcherTest, OnlyModifiersGoingDownAndSingleLettersOutsideTextFieldsCount) {
    // The presses that must give no hint come first. After a hint they would prove nothing,
    // because an ignored key does not clear it.
    EXPECT_EQ(press(modifier(56, appkit::ModifierFlag::shift | 0x02)), std::nullopt);  // Shift has no name
    // The Option flag alone does not make key 58 count as down; the same key with 0x20 gives a
    // hint further on.
    EXPECT_EQ(press(modifier(58, appkit::ModifierFlag::option | 0x40)), std::nullopt);  // Left Alt went up
    EXPECT_EQ(press(key(18, "1")), std::nullopt);
    EXPECT_EQ(press(key(0, "a", appkit::ModifierFlag::command)), std::nullopt);
    Event repeat = key(0, "a");
    repeat.isARepeat = true;
    EXPECT_EQ(press(repeat), std::nullopt);
    textFieldHasFocus = true;
    EXPECT_EQ(press(key(0, "a")), std::nullopt);
    // The focus is still in a text field: it silences letters, not modifiers.
    EXPECT_EQ(press(modifier(58, appkit::ModifierFlag::option | 0x20)), "You pressed Left Alt" + tryRightCommand);
    textFieldHasFocus = false;
    // Replaces the Left Alt hint at once, without waiting for its timer.
    EXPECT_EQ(press(key(0, "é")), "You pressed a letter key" + tryRightCommand);
    EXPECT_EQ(press(modifier(57, 0)), "You pressed Caps Lock" + tryRightCommand);  // press and release alike
}

TEST_F(WrongKeyWatcherTest, TheShortcutItselfAnOtherKeyWindowOrARecordingClearTheHint) {
    // Raises a hint before the clearing event, so a missing hint afterwards is the work of that
    // event.
    auto hintThenClearedBy = [&](const Event& clearing) {
        EXPECT_TRUE(press(modifier(55, 0x08)));
        return press(clearing);
    };
    EXPECT_EQ(hintThenClearedBy(modifier(54, 0x10)), std::nullopt);
    setupWindowIsKey = false;
    // There is no hint at this point, so this shows that none is raised while another window has
    // the keyboard.
    EXPECT_TRUE(press(modifier(55, 0x08)) == std::nullopt);
    setupWindowIsKey = true;
    EXPECT_TRUE(press(modifier(55, 0x08)));
    ShortcutRecorder::isActive = true;
    // The same key that has just raised the hint now takes it away, because a recording is on.
    EXPECT_EQ(press(modifier(55, 0x08)), std::nullopt);
    ShortcutRecorder::isActive = false;
    EXPECT_TRUE(press(modifier(55, 0x08)));
    watcher->stop();
    EXPECT_EQ(watcher->hint(), std::nullopt);
    // With the monitor gone the event no longer reaches the watcher.
    EXPECT_EQ(press(modifier(55, 0x08)), std::nullopt);
}

// The keys a user presses on the start-and-stop page, with the text their events carry: only a
// letter key is "a letter key"; Escape (which closes the hotkey list), Tab, Return and a digit
// give no hint at all.
TEST(WrongKeyHint, OnlyALetterKeyIsCalledALetterKey) {
    const HotkeyChoice rightAlt = HotkeyChoice::modifier(61);
    // The fourth row has the key code of Escape with a letter as its text: the text alone must not
    // make it a letter key.
    const struct {
        const char* key;
        int64_t keyCode;
        const char* characters;
        bool hinted;
    } rows[] = {
        {"Escape", 53, "\x1b", false}, {"Tab", 48, "\t", false}, {"Return", 36, "\r", false},
        {"Escape with a letter for its text", 53, "q", false},    {"a letter", 0, "a", true},
        {"a letter of another layout", 9, "м", true},           {"a digit", 18, "1", false},
    };
    const std::string letterHint = "You pressed a letter key. Quendra listens for Right Alt. Try that one.";
    for (const auto& row : rows)
        EXPECT_EQ(WrongKeyWatcher::hintText(row.keyCode, std::string(row.characters), rightAlt, false),
                  row.hinted ? std::optional(letterHint) : std::nullopt)
            << row.key;
}

TEST(WrongKeyHint, NamesTheShortcutShortly) {
    // Fn as the shortcut reads "Fn / Globe", its display name up to the bracket, while keyNames()
    // calls the same key just "Fn" when it is the wrong one.
    EXPECT_EQ(WrongKeyWatcher::hintText(61, std::nullopt, HotkeyChoice::modifier(63), false),
              "You pressed Right Alt. Quendra listens for Fn / Globe. Try that one.");
    EXPECT_EQ(WrongKeyWatcher::hintText(55, std::nullopt, HotkeyChoice::mouse(2), false),
              "You pressed Left Super. Quendra listens for the middle mouse button. Try that one.");
    // The key is a letter key, but its text is two letters, so there is no hint.
    EXPECT_EQ(WrongKeyWatcher::hintText(0, std::string("ab"), HotkeyChoice::modifier(63), false), std::nullopt);
    EXPECT_EQ(WrongKeyWatcher::hintText(61, std::nullopt, HotkeyChoice::modifier(61), false), std::nullopt);
    EXPECT_EQ(shortcutShortName(HotkeyChoice::modifier(54)), "Right Super");
    EXPECT_FALSE(modifierKeyIsDown(58, 0x40));
    // Caps Lock counts as down even with no flags set.
    EXPECT_TRUE(modifierKeyIsDown(57, 0));
}

}  // namespace
}  // namespace quendra

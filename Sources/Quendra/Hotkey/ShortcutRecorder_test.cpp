/*
 * Drives a ShortcutRecorder with synthetic key, modifier and mouse events on a test desktop and
 * checks what it saves, refuses, swallows and logs. The recorder's callback appends to the saved
 * list, so a test can tell a recorded shortcut from a refusal or a silent stop. A recording ends
 * at its first accepted choice, which is why tests call start again before each further one. The
 * last test feeds the judging functions directly, without a desktop.
 */
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Sources/Quendra/Hotkey/Hotkey.hpp"
#include "Sources/Quendra/Hotkey/HotkeyTestDesktop.hpp"

namespace quendra {
namespace {

using appkit::EventType;
// The option flag says that some Alt key is down; the two low bits say which one, and tell Right
// Alt from Left Alt.
constexpr uint64_t option = 0x80000, capsLock = 0x10000, rightOptionBit = 0x40, leftOptionBit = 0x20;
// The common tail of the refusals, whether for a key, Caps Lock or a mouse button.
const std::string ending = ", so it can't be the dictation shortcut. Press another key, or Esc to cancel.";

class ShortcutRecorderTest : public testing::HotkeyTestDesktop {
protected:
    void SetUp() override {
        desktop.application().activate();  // the settings window has the keyboard
        desktop.advance(0);
    }
    // The flag is static and outlives each fixture, so a test that ended while recording would
    // leave it set for the next one. TearDown runs before the recorder member is destroyed, so the
    // test body itself must have ended the recording.
    void TearDown() override { EXPECT_FALSE(ShortcutRecorder::isActive); }

    // Declared before the recorder, whose callback writes to it, so it is built first and
    // destroyed last.
    std::vector<HotkeyChoice> saved;
    ShortcutRecorder recorder{desktop.keyboard(), desktop.application().notificationCenter(),
                              [this](HotkeyChoice choice) { saved.push_back(choice); }};
};

TEST_F(ShortcutRecorderTest, AFunctionKeyIsRecordedAndLogged) {
    recorder.start();
    EXPECT_TRUE(recorder.recording());
    EXPECT_TRUE(ShortcutRecorder::isActive);
    type(EventType::keyDown, 105);
    EXPECT_EQ(saved, std::vector<HotkeyChoice>{HotkeyChoice::key(105)});
    EXPECT_EQ(saved[0].storageValue(), "key:105");
    EXPECT_EQ(logMessages(), std::vector<std::string>{"dictation shortcut recorded: key:105"});
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(ShortcutRecorder::isActive);
    // The press above ended the recording, so the repeat is not swallowed and the count stays at
    // 1.
    type(EventType::keyDown, 105, 0, true);  // its repeats reach the application
    EXPECT_EQ(desktop.keyboard().swallowedEvents().size(), 1u);
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(ShortcutRecorderTest, KeysThatTypeOrActAreRefusedAndRecordingGoesOn) {
    struct Row {
        uint16_t code;
        const char* characters;
        std::string refusal;
    };
    // The last three rows carry no usable name and get the general wording. Code 72 brings the
    // Escape character yet does not stop the recording: the key code decides that, and Escape is
    // 53.
    const Row rows[] = {
        {0, "a", "Letter keys type text" + ending},
        {0, "é", "Letter keys type text" + ending},
        {26, "7", "Number keys type text" + ending},
        {43, ",", "That key types “,”" + ending},
        {49, " ", "Space types a space" + ending},
        {36, "\r", "Return starts a new line" + ending},
        {117, "\x7f", "Delete erases text" + ending},
        {124, "", "The arrow keys move the cursor" + ending},
        {121, "", "Page Down scrolls" + ending},
        {71, "", "That key" + ending},
        {72, "\x1b", "That key" + ending},
        {73, "\t", "That key" + ending},
    };
    recorder.start();
    for (const auto& row : rows) {
        type(EventType::keyDown, row.code, 0, false, row.characters);
        EXPECT_EQ(recorder.refusal(), row.refusal) << row.code;
        type(EventType::keyDown, 0, 0, true, "a");  // a repeat changes nothing
        EXPECT_EQ(recorder.refusal(), row.refusal) << row.code;
        EXPECT_TRUE(recorder.recording());
    }
    type(EventType::flagsChanged, 57, capsLock);
    EXPECT_EQ(recorder.refusal(), "Caps Lock switches capitals on and off and can't be held" + ending);
    // Button 40 is out of range, while 3 and 31 are accepted elsewhere in these tests.
    click(EventType::otherMouseDown, 40);
    EXPECT_EQ(recorder.refusal(), "That button" + ending);
    EXPECT_TRUE(saved.empty());
    // Twelve rows with a press and a repeat each make 24, and the refused click makes 25.
    EXPECT_EQ(desktop.keyboard().swallowedEvents().size(), 2 * std::size(rows) + 1);  // not the modifier change
    recorder.stop();
    EXPECT_EQ(recorder.refusal(), std::nullopt);
}

TEST_F(ShortcutRecorderTest, AModifierIsTakenOnItsPressAndTwinsAreToldApart) {
    recorder.start();
    // Code 58 is Left Alt, but only the right-hand bit is set, so this event is no press of Left
    // Alt and must not be recorded.
    type(EventType::flagsChanged, 58, option | rightOptionBit);  // Right Alt is down, Left is not
    EXPECT_TRUE(saved.empty());
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    type(EventType::flagsChanged, 61, 0);  // its release does nothing more
    EXPECT_EQ(saved, std::vector<HotkeyChoice>{HotkeyChoice::rightOption()});
    EXPECT_EQ(saved[0].storageValue(), "rightOption");
    EXPECT_TRUE(desktop.keyboard().swallowedEvents().empty());
    recorder.start();
    type(EventType::flagsChanged, 58, option | leftOptionBit);
    // The Left Alt press has already ended the recording, so this click adds nothing to the saved
    // list.
    click(EventType::otherMouseDown, 3);
    EXPECT_EQ(saved, (std::vector<HotkeyChoice>{HotkeyChoice::rightOption(), HotkeyChoice::modifier(58)}));
    recorder.start();
    click(EventType::otherMouseDown, 31);
    EXPECT_EQ(saved.back(), HotkeyChoice::mouse(31));
}

TEST_F(ShortcutRecorderTest, EscapeOrLosingTheKeyboardStopsWithoutSaving) {
    const char* stops[] = {"escape", appkit::windowDidResignKeyNotification,
                           appkit::applicationDidResignActiveNotification};
    for (const char* stop : stops) {
        SCOPED_TRACE(stop);
        recorder.start();
        type(EventType::keyDown, 0, 0, false, "a");
        // A refusal has to be standing here, or the check below that stopping clears it would
        // prove nothing.
        ASSERT_TRUE(recorder.refusal());
        if (std::string(stop) == "escape") type(EventType::keyDown, 53);
        else desktop.application().notificationCenter().post(stop);
        EXPECT_FALSE(recorder.recording());
        EXPECT_FALSE(ShortcutRecorder::isActive);
        EXPECT_EQ(recorder.refusal(), std::nullopt);
        // F13 would be accepted by a live recorder; the empty saved list after the loop shows that
        // it was not heard.
        type(EventType::keyDown, 105);  // no longer heard
    }
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(logMessages(), std::vector<std::string>{});
}

TEST_F(ShortcutRecorderTest, TheHotkeyStandsAsideWhileRecording) {
    std::vector<std::string> calls;
    // The hotkey listens for Right Alt, the same key that is recorded below, so both could react
    // to one press.
    Hotkey hotkey({desktop.keyboard(), desktop.workspace(), processes, desktop::MemoryDesktop::ownPid},
                  HotkeyChoice::rightOption(), false, [&] { calls.push_back("press"); },
                  [&] { calls.push_back("release"); }, [&] { calls.push_back("cancel"); });
    hotkey.start();
    recorder.start();
    recorder.start();  // already recording: no second monitor
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    type(EventType::flagsChanged, 61, 0);
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_EQ(saved.size(), 1u);
    // Recording ended with the first press, so the same key now reaches the hotkey.
    type(EventType::flagsChanged, 61, option | rightOptionBit);
    EXPECT_EQ(calls, std::vector<std::string>{"press"});
}

TEST(ShortcutRecorderJudge, VerdictsOfKeysAndModifiers) {
    using R = ShortcutRecorder;
    // The repeat test comes before the acceptance: code 105 would be recorded as a fresh press.
    EXPECT_EQ(R::judgeKeyDown(105, "", true), R::Verdict(R::Ignore{}));
    EXPECT_EQ(R::judgeKeyDown(53, "\x1b", false), R::Verdict(R::StopWithoutChoice{}));
    EXPECT_EQ(R::judgeKeyDown(104, "", false), R::Verdict(R::Accept{HotkeyChoice::key(104)}));
    // A fraction sign counts as a number too, not just the digits 0 to 9.
    EXPECT_EQ(R::judgeKeyDown(20, "½", false), R::Verdict(R::Refuse{"Number keys type text" + ending}));
    // Without a side bit the event can't be pinned on Right Alt, so it is ignored.
    EXPECT_EQ(R::judgeModifier(61, option), R::Verdict(R::Ignore{}));
    EXPECT_EQ(R::judgeModifier(62, 0x2000), R::Verdict(R::Accept{HotkeyChoice::modifier(62)}));
    EXPECT_EQ(R::judgeModifier(63, 0x800000), R::Verdict(R::Accept{HotkeyChoice::modifier(63)}));
}

}  // namespace
}  // namespace quendra

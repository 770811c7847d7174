/*
 * Drives the picker, the recording line and the General page with simulated keys on an in-memory
 * desktop. A key goes from the desk's keyboard to the recorder, whose callback writes the hotkey
 * setting, and the picker redraws from that setting. Redraws wait for the Qt event loop, so the
 * tests call settle(), directly or through key(), before they look at a menu that should have
 * changed.
 */
#include "Sources/Quendra/SettingsWindow/HotkeyPicker.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "Platform/AppKit/Events.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

namespace quendra {
namespace {

const std::string letterRefusal =
    "Letter keys type text, so it can't be the dictation shortcut. Press another key, or Esc to cancel.";

class HotkeyPickerTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Qt needs its application object before a test body can build a widget.
        testing::offscreenQtApplication();
        make();
        desk.application().activate();  // the keys reach this application's monitors
        desk.advance(0);
    }
    void TearDown() override {
        // The test body's own recorder is already destroyed at this point, so the flag must be
        // clear however the test ended its recording.
        EXPECT_FALSE(ShortcutRecorder::isActive);
        SettingsFixture::TearDown();
    }
    static void settle() {
        // One round may queue work for the next, such as a zero timer that stops the recorder and
        // thereby asks for a redraw; three rounds let such chains finish.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Only the key press is simulated, without a release. The desk is advanced first so that the
    // recorder gets the key, then Qt runs the redraws that follow.
    void key(uint16_t code, std::string characters = {}) {
        appkit::Event event;
        event.type = appkit::EventType::keyDown;
        event.keyCode = code;
        event.charactersIgnoringModifiers = std::move(characters);
        desk.keyboard().simulate(event);
        desk.advance(0);
        settle();
    }
    // The separator has no text, so it appears in the result as an empty string.
    static std::vector<std::string> labels(const QComboBox& menu) {
        std::vector<std::string> texts;
        for (int i = 0; i < menu.count(); ++i) texts.push_back(menu.itemText(i).toStdString());
        return texts;
    }
    std::unique_ptr<ShortcutRecorder> recorder() {
        // This callback is the only link from a recorded key to the setting; the picker learns of
        // it through its own subscription.
        return std::make_unique<ShortcutRecorder>(desk.keyboard(), desk.application().notificationCenter(),
                                                  [this](HotkeyChoice choice) { settings->hotkey = choice; });
    }

    desktop::MemoryDesktop desk;
};

TEST_F(HotkeyPickerTest, TheMenuAddsTheCurrentShortcutWhenItIsNoneOfTheSeven) {
    const std::vector<std::string> seven{"Right Alt",           "Left Alt",
                                         "Right Super",         "Right Ctrl",
                                         "Middle mouse button", "Mouse button 4 (side, back)",
                                         "Mouse button 5 (side, forward)"};
    // Builds the expected menu in order: the seven, the extra entries, the separator, the record
    // entry. With F13 that makes ten rows, without it nine.
    auto withTheRest = [&seven](std::vector<std::string> extra) {
        std::vector<std::string> all = seven;
        all.insert(all.end(), extra.begin(), extra.end());
        all.insert(all.end(), {"", "Record Shortcut…"});
        return all;
    };
    // Stored before the picker exists, so the redraw in the constructor already shows F13 and no
    // settle() is needed.
    settings->hotkey = *HotkeyChoice::fromStorageValue("key:105");
    auto made = recorder();
    HotkeyPicker picker(*settings, made.get(), std::nullopt);
    picker.show();
    EXPECT_EQ(labels(*picker.menu()), withTheRest({"F13"}));
    EXPECT_EQ(picker.menu()->currentText(), "F13");
    EXPECT_EQ(picker.menu()->itemData(7).toString(), "key:105");
    picker.choose("rightOption");
    settle();
    EXPECT_EQ(settings->hotkey.get(), HotkeyChoice::rightOption());
    // F13 was listed only because it was current, so it goes once another shortcut is stored.
    EXPECT_EQ(labels(*picker.menu()), withTheRest({}));
    EXPECT_EQ(picker.menu()->currentText(), "Right Alt");
    picker.choose("not a shortcut");  // changes nothing
    EXPECT_EQ(settings->hotkey.get(), HotkeyChoice::rightOption());
    // With a fixed width the menu has it and the recording box is 78 pt narrower at least.
    HotkeyPicker narrow(*settings, made.get(), 300);
    EXPECT_EQ(narrow.menu()->width(), 300);
    EXPECT_GE(narrow.recordingBox()->minimumWidth(), 222);
    EXPECT_GE(picker.recordingBox()->minimumWidth(), 150);
}

TEST_F(HotkeyPickerTest, RecordingRefusesALetterStoresF13AndEscapeKeepsTheOldKey) {
    auto made = recorder();
    HotkeyPicker picker(*settings, made.get(), std::nullopt);
    HotkeyRecordingLine line(*made);
    picker.show();
    picker.choose(HotkeyPicker::recordID);
    settle();
    EXPECT_TRUE(made->recording());
    EXPECT_TRUE(picker.menu()->isHidden());
    EXPECT_FALSE(picker.recordingBox()->isHidden());
    EXPECT_EQ(picker.recordingBox()->text(), "Press a key…");
    EXPECT_EQ(line.text(), HotkeyRecordingLine::hint);
    EXPECT_EQ(settings->hotkey.get(), HotkeyChoice::rightOption());  // nothing stored yet

    // A refused key leaves the recorder running, so the F13 press below is taken by the same
    // recording.
    key(0, "a");
    EXPECT_TRUE(made->recording());
    EXPECT_TRUE(line.showsRefusal());
    EXPECT_EQ(line.text(), letterRefusal);
    EXPECT_FALSE(picker.recordingBox()->isHidden());

    key(105);
    EXPECT_FALSE(made->recording());
    EXPECT_EQ(settings->hotkey.get().storageValue(), "key:105");
    EXPECT_NE(logText().find("dictation shortcut recorded: key:105"), std::string::npos);
    EXPECT_FALSE(picker.menu()->isHidden());
    EXPECT_EQ(picker.menu()->currentText(), "F13");

    // choose() starts the recorder at once; only the redraw waits, so Escape can follow without a
    // settle().
    picker.choose(HotkeyPicker::recordID);
    key(appkit::KeyCode::escape);
    EXPECT_FALSE(made->recording());
    EXPECT_EQ(settings->hotkey.get().storageValue(), "key:105");
    picker.choose(HotkeyPicker::recordID);
    settle();
    picker.cancelButton()->click();
    settle();
    EXPECT_FALSE(made->recording());
    EXPECT_EQ(picker.menu()->currentText(), "F13");
}

TEST_F(HotkeyPickerTest, AHiddenPickerEndsTheRecording) {
    auto made = recorder();
    HotkeyPicker picker(*settings, made.get(), std::nullopt);
    picker.show();
    picker.choose(HotkeyPicker::recordID);
    settle();
    picker.hide();
    // The picker checks whether it is still hidden from a zero timer, so the recording ends here
    // and not inside hide().
    settle();
    EXPECT_FALSE(made->recording());
    EXPECT_EQ(settings->hotkey.get(), HotkeyChoice::rightOption());
}

TEST_F(HotkeyPickerTest, TheGeneralPageShowsTheRecordingLineInsteadOfTheShortcutsNote) {
    // This code is not among the seven, so the picker lists it as an extra entry.
    settings->hotkey = HotkeyChoice::modifier(63);  // Fn has a note
    MemoryStore defaults;
    SettingsHighlight highlight{desk.dispatcher().mainLoop()};
    // The values fill Services by position. The keyboard and the notification center must both be
    // given, or the page has no recorder to start; the members after them keep their defaults.
    GeneralSettings page({*settings, defaults, highlight, {}, {}, {}, "1", {}, &desk.keyboard(),
                          &desk.application().notificationCenter()});
    page.show();
    settle();
    ASSERT_NE(page.shortcutPicker(), nullptr);
    EXPECT_EQ(page.shortcutPicker()->menu()->currentText(), "Fn / Globe (🌐)");
    EXPECT_FALSE(page.shortcutNote()->isHidden());
    EXPECT_TRUE(page.recordingLine()->isHidden());
    page.shortcutPicker()->choose(HotkeyPicker::recordID);
    settle();
    EXPECT_TRUE(page.shortcutNote()->isHidden());
    EXPECT_FALSE(page.recordingLine()->isHidden());
    // Storing F13 ends the recording, which hides the line, and the shortcut note stays hidden
    // too.
    key(105);
    EXPECT_TRUE(page.recordingLine()->isHidden());
    EXPECT_TRUE(page.shortcutNote()->isHidden());  // F13 has no note
    EXPECT_EQ(settings->hotkey.get().storageValue(), "key:105");
}

}  // namespace
}  // namespace quendra

/*
 * Drives a real settings page through its own widgets and checks what reaches the key-value store
 * and the settings. The fixture supplies the settings and store, and each test gets a fresh page
 * built over them. Edits go in through the line fields and buttons; results are read back from the
 * store, the fields and the buttons' enabled state. Changes made directly to the settings need the
 * event loop to run before the page shows them.
 */
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include "Sources/Quendra/VoiceCommands/ViewFixture.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/VoiceCommands/DevPill.hpp"
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace quendra {
namespace {

class VoiceCommandSettingsTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        // The base goes first: the page is built from the settings it prepares.
        ViewFixture::SetUp();
        page = std::make_unique<VoiceCommandSettings>(*settings, store, center);
    }
    void type(QLineEdit* field, const std::string& text) {
        field->clear();
        field->setFocus();
        QApplication::processEvents();
        field->selectAll();
        field->insert(QString::fromStdString(text));  // as typing: textEdited fires
        QApplication::processEvents();
    }
    // Declared before the page, so it is destroyed after it; the page keeps a reference to it.
    foundation::NotificationCenter center;
    std::unique_ptr<VoiceCommandSettings> page;
};

TEST_F(VoiceCommandSettingsTest, ListsTheOfferedCommandsWithTheirAnchors) {
    // The vector comparison also fixes the order of the cards, not just which commands are
    // present.
    EXPECT_EQ(page->listedCommands(),
              (std::vector<VoiceCommand>{VoiceCommand::send, VoiceCommand::finish, VoiceCommand::command,
                                         VoiceCommand::read, VoiceCommand::privacy}));
    std::vector<std::string> anchors;
    for (auto* widget : page->findChildren<QWidget*>())
        if (auto* anchor = dynamic_cast<SettingsAnchor*>(widget)) anchors.push_back(anchor->anchorID());
    // The four wake-word anchors come before the five cards, in the order findChildren walks the
    // widget tree.
    EXPECT_EQ(anchors, (std::vector<std::string>{"voice.wake", "voice.airpods", "voice.wakeWord", "voice.commandWord",
                                                 "voice.send", "voice.finish", "voice.command", "voice.read",
                                                 "voice.privacy"}));
}

TEST_F(VoiceCommandSettingsTest, EachCardCarriesItsDeveloperMarkerWhichShowsNothing) {
    std::vector<std::optional<DevFeature>> marked;
    for (auto* widget : page->findChildren<QWidget*>())
        if (auto* pill = dynamic_cast<DevPill*>(widget)) {
            marked.push_back(pill->feature());
            // isVisibleTo asks whether the marker would appear if the page were shown, so the
            // check means something although SetUp never shows the page.
            EXPECT_FALSE(pill->isVisibleTo(page.get()));
        }
    std::vector<std::optional<DevFeature>> wanted;
    for (VoiceCommand command : page->listedCommands()) wanted.push_back(VoiceCommands::devFeature(command));
    EXPECT_EQ(marked, wanted);
    // Covers a marker without a feature as well as two with one; even an explicit show() must
    // leave it hidden and taking no space.
    for (std::optional<DevFeature> feature : {std::optional<DevFeature>(), std::optional(DevFeature::powerSwitch),
                                              std::optional(DevFeature::saveRecordings)}) {
        DevPill pill(feature);
        pill.show();
        EXPECT_FALSE(pill.isVisible());
        EXPECT_EQ(pill.sizeHint(), QSize(0, 0));
        EXPECT_EQ(pill.feature(), feature);
    }
}

TEST_F(VoiceCommandSettingsTest, CommandWordSavesItsNormalisedForm) {
    EXPECT_FALSE(page->commandWordSave()->isEnabled());
    EXPECT_FALSE(page->commandWordReset()->isEnabled());
    type(page->commandWordField(), "hello world");
    EXPECT_TRUE(page->commandWordSave()->isEnabled());
    // An unsaved draft is enough to enable the reset; nothing has been saved at this point.
    EXPECT_TRUE(page->commandWordReset()->isEnabled());
    page->commandWordSave()->click();
    EXPECT_EQ(store.string("commandWord"), "Hello");
    EXPECT_EQ(page->commandWordField()->text().toStdString(), "Hello");
    page->commandWordReset()->click();
    EXPECT_EQ(store.string("commandWord"), "Power");
}

TEST_F(VoiceCommandSettingsTest, PhraseFieldsStoreAsTypedAndResetsFollowTheDefaults) {
    type(page->phraseField(VoiceCommand::send), "ship it");
    EXPECT_EQ(store.string("sendPhrase"), "ship it");
    type(page->phraseField(VoiceCommand::send), "");
    // An emptied phrase is stored as empty and not replaced by the default.
    EXPECT_EQ(store.string("sendPhrase"), "");
    settings->wakePhrase = "Power";
    QApplication::processEvents();
    EXPECT_FALSE(page->wakeWordReset()->isEnabled());
    // A trailing space alone makes the phrase differ from the default "Power", so the reset
    // becomes available.
    settings->wakePhrase = "Power ";
    QApplication::processEvents();
    EXPECT_TRUE(page->wakeWordReset()->isEnabled());
    EXPECT_EQ(boldMarkdownToHtml("Say **“<b>x</b>”** now"), "Say <b>“&lt;b&gt;x&lt;/b&gt;”</b> now");
}

TEST_F(VoiceCommandSettingsTest, APracticeClosedAnyWayLeavesNothingPractised) {
    page->practice(VoiceCommand::finish);
    // A fatal check, because the sheet is dereferenced below.
    ASSERT_NE(page->practiceSheet(), nullptr);
    EXPECT_EQ(settings->practicing.get(), VoiceCommand::finish);
    page->practiceSheet()->reject();
    QApplication::processEvents();
    EXPECT_EQ(settings->practicing.get(), std::nullopt);
    EXPECT_EQ(page->practicing(), std::nullopt);
    // The page owned the sheet and has let it go, so pointers taken earlier must not be used here.
    EXPECT_EQ(page->practiceSheet(), nullptr);
}

}  // namespace
}  // namespace quendra

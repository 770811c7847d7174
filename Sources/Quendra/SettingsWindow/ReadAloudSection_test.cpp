// The Read Aloud section drawn off screen: its rows, their captions and the settings they write,
// the reading voice's row in each state, and its place on the General page.
#include "Sources/Quendra/SettingsWindow/ReadAloudSection.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/ReadAloud/ScriptedReadingVoice.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/ReadingRows.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test holds its section as a local, so the section is destroyed before the highlight, the
// voice and the spoken list it refers to.
class ReadAloudSectionTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        // The switch's caption quotes this phrase, so the text expected in the switch test depends
        // on it.
        settings->readPhrase = "Quendra read";
        // The voice runs on the fake's services, so what a test sets on the fake decides what the
        // voice finds. It is declared after the fake and is therefore destroyed before it.
        voice = std::make_unique<ReadingVoice>(fake.services(*settings));
    }
    // Text the section wants spoken is appended to the spoken list, where a test can compare it.
    std::unique_ptr<ReadAloudSection> section() {
        auto made = std::make_unique<ReadAloudSection>(
            ReadAloudSectionModel(*settings, *voice, [this](const std::string& text) { spoken.push_back(text); }),
            *settings, highlight);
        made->show();
        return made;
    }
    // Runs the calls queued on Qt's loop. A redraw that waits for the next turn of the loop has
    // not happened until this is called.
    void settle() { QApplication::processEvents(); }
    // Keeps the order of the section's own button list, which is also the order the tests use to
    // pick a button to click.
    static std::vector<std::string> titles(const ReadAloudSection& shown) {
        std::vector<std::string> found;
        for (QPushButton* button : shown.buttons()) found.push_back(button->text().toStdString());
        return found;
    }
    // Asks about visibility relative to the section, so the answer depends on the widgets inside
    // it and not on whether the section itself is on screen.
    static bool shows(const QWidget* widget, const ReadAloudSection& in) { return widget->isVisibleTo(&in); }

    desktop::MemoryDesktop desktop;
    // No test here flashes it; the section and the General page take one when they are built.
    SettingsHighlight highlight{desktop.dispatcher().manualLoop()};
    testing::ScriptedReadingVoice fake;
    std::unique_ptr<ReadingVoice> voice;
    std::vector<std::string> spoken;
};

TEST_F(ReadAloudSectionTest, TheStyleAndSpeedPickersStoreTheirSettingAndFollowItsCaption) {
    auto shown = section();
    ReadingStyleRow* style = shown->styleRow();
    EXPECT_EQ(style->picker()->titles(), (std::vector<std::string>{"Optimized", "Literal"}));
    EXPECT_EQ(style->picker()->selected(), 0);
    EXPECT_EQ(style->caption()->textValue(),
              "Skips what nobody says aloud: ids, timestamps, hashes, long codes, message headers and @names.");
    // The click checks the segment, writes the setting and redraws the caption before it returns,
    // so the checks below need no settle.
    style->picker()->segment(1)->click();
    // The style is stored as a flag: optimized is true and literal is false.
    EXPECT_EQ(store.boolValue("skipNonSpeech"), false);
    EXPECT_EQ(settings->readingStyle(), ReadingStyle::literal);
    EXPECT_EQ(style->caption()->textValue(),
              "Reads everything as written, ids and codes included; a link is said as its site.");

    ReadingSpeedRow* speed = shown->speedRow();
    EXPECT_EQ(speed->picker()->titles(), (std::vector<std::string>{"Slower", "Normal", "Fast", "Fastest"}));
    EXPECT_EQ(speed->picker()->selected(), 1);
    speed->picker()->segment(3)->click();
    EXPECT_EQ(store.string("readingSpeed"), "fastest");
    EXPECT_EQ(speed->caption()->textValue(), "1.3\u00D7 Normal speed. For both voices.");
    // Changed elsewhere, the pickers follow.
    settings->setReadingStyle(ReadingStyle::optimized);
    // The pickers stood at 1 and 3 after the clicks, so finding both at 0 shows that each has
    // moved with its setting.
    settings->readingSpeed = ReadingSpeed::slower;
    EXPECT_EQ(style->picker()->selected(), 0);
    EXPECT_EQ(speed->picker()->selected(), 0);
}

TEST_F(ReadAloudSectionTest, TheVoiceRowShowsTheStateWithItsButtons) {
    // The fake is marked installed and the voice told to look again before the section is built,
    // so its first drawing already shows the installed state.
    fake.installed = true;
    voice->refreshInstalled();
    auto shown = section();
    EXPECT_TRUE(shows(shown->checkmark(), *shown));
    EXPECT_EQ(shown->status()->text().toStdString(), "English (default), installed, 372 MB");
    EXPECT_FALSE(shows(shown->progressBar(), *shown));
    EXPECT_THAT(titles(*shown), ElementsAre("Play Sample", "Remove"));
    // The picture is written to the working directory to be looked at. The check is only that it
    // could be saved, not what it shows.
    const auto png = std::filesystem::current_path() / "read-aloud-section.png";
    EXPECT_TRUE(shown->grab().save(QString::fromStdString(png.string()), "PNG")) << png;
    // Button 0 is Play Sample and button 1 is Remove, in the order just checked.
    shown->buttons()[0]->click();
    EXPECT_THAT(spoken, ElementsAre(ReadingVoice::kSampleText));

    // Removed: the checkmark goes and Download comes on the next turn of the loop.
    shown->buttons()[1]->click();
    fake.settleAll();  // the files go on the download queue, behind any download
    // Two steps are needed: the fake finishes the removal first, then Qt's loop runs the redraw
    // that the removal asked for.
    settle();
    EXPECT_FALSE(shows(shown->checkmark(), *shown));
    EXPECT_THAT(titles(*shown), ElementsAre("Download"));

    // Downloading at 42%, seen from a progress watcher as the section draws it.
    fake.scripts = {[&](const std::function<void(double)>& progress) { progress(0.42); }};
    std::string status;
    // Stays at -1 if the bar is hidden or the watcher never gets past its guard, so neither case
    // can pass for a drawn value.
    int bar = -1;
    std::vector<std::string> buttons;
    shown->buttons()[0]->click();
    // The row is read inside the watcher because the 42% state belongs to a download in progress;
    // once runDownload has returned, the row may show something else.
    voice->addProgressWatcher(foundation::UUID(), [&](double fraction) {
        // Skips smaller fractions, so that the values kept come from the 0.42 report.
        if (fraction < 0.4) return;
        // The redraw for this fraction is still queued here. Without this the lines below would
        // read the earlier drawing.
        settle();
        status = shown->status()->text().toStdString();
        bar = shows(shown->progressBar(), *shown) ? shown->progressBar()->value() : -1;
        buttons = titles(*shown);
    });
    fake.runDownload();
    EXPECT_EQ(status, "Downloading\u2026 42% of 372 MB");
    // The bar counts in thousandths: 0.42 of 1000 is 420.
    EXPECT_EQ(bar, 420);
    EXPECT_THAT(buttons, ElementsAre("Cancel"));

    // Queued behind the speech model.
    settings->modelStatus = ModelStatus::loading();
    fake.installed = false;
    // Brings the voice back to not installed, so that the request below has something to download.
    voice->remove();
    fake.settleAll();
    voice->requestDownload(true, "setup");
    settle();
    EXPECT_EQ(shown->status()->text().toStdString(), "Downloads after the speech model, 372 MB");
    EXPECT_THAT(titles(*shown), ElementsAre("Cancel"));
    // A waiting download can be cancelled but has no progress yet, so the bar stays hidden.
    EXPECT_FALSE(shows(shown->progressBar(), *shown));
}

TEST_F(ReadAloudSectionTest, TheSwitchShowsOnWhileItWaitsForTheVoice) {
    auto shown = section();
    EXPECT_FALSE(shown->readAloudSwitch()->isChecked());
    EXPECT_EQ(shown->switchCaption()->textValue(),
              "Say \u201CQuendra read\u201D to hear the selected text or the newest reply.");
    // The voice is not installed, so this click asks for its download, as the Cancel button below
    // shows.
    shown->readAloudSwitch()->click();
    settle();
    EXPECT_TRUE(shown->readAloudSwitch()->isChecked());
    // The switch shows what was asked for, while the setting stays off until the voice is ready.
    // Code that needs to know whether reading aloud works has to read the setting, not the switch.
    EXPECT_FALSE(settings->readAloud.get());
    EXPECT_EQ(shown->switchCaption()->textValue(), "Turns on when the reading voice is ready");
    EXPECT_THAT(titles(*shown), ElementsAre("Cancel"));
}

TEST_F(ReadAloudSectionTest, TheVoicePickerStoresTheChoiceAndFollowsTheSetting) {
    auto shown = section();
    EXPECT_EQ(shown->voicePicker()->titles(), (std::vector<std::string>{"Natural", "System"}));
    EXPECT_EQ(shown->voicePicker()->selected(), 0);
    shown->voicePicker()->segment(1)->click();
    settle();
    EXPECT_TRUE(settings->systemVoiceChosen.get());
    // Written past the picker, which stood at 1 after the click, so the 0 below can only come from
    // following the setting.
    settings->systemVoiceChosen = false;
    settle();
    EXPECT_EQ(shown->voicePicker()->selected(), 0);
}

TEST_F(ReadAloudSectionTest, TheGeneralPageCarriesTheFourRowsAndLooksForTheVoiceWhenShown) {
    // Builds a page in which only the voice varies. A null voice gives a page without the section
    // and its four rows.
    auto page = [&](ReadingVoice* reading) {
        return std::make_unique<GeneralSettings>(GeneralSettings::Services{
            .settings = *settings, .defaults = store, .highlight = highlight, .previewSound = {},
            .askAtLoginIsOn = {}, .setAskAtLogin = {}, .version = "1.2.3", .shortcutSheetLink = {},
            .readingVoice = reading});
    };
    const char* ids[] = {"general.readAloud", "general.readingVoice", "general.skipNonSpeech", "general.readingSpeed"};
    auto without = page(nullptr);
    for (const char* id : ids) EXPECT_EQ(without->row(id), nullptr) << id;
    EXPECT_EQ(without->readAloudSection(), nullptr);

    auto general = page(voice.get());
    for (const char* id : ids) EXPECT_NE(general->row(id), nullptr) << id;
    fake.installed = true;  // put on disk outside the application
    // Building the page does not look for the voice: the fake already has it, yet the state is
    // still the old one.
    EXPECT_EQ(voice->state(), ReadingVoice::State::notInstalled());
    // Showing the page makes the voice look again, which turns the state to installed without a
    // call to refreshInstalled here.
    general->show();
    settle();
    EXPECT_EQ(voice->state(), ReadingVoice::State::installed());
    EXPECT_EQ(general->readAloudSection()->status()->text().toStdString(), "English (default), installed, 372 MB");
}

}  // namespace
}  // namespace quendra

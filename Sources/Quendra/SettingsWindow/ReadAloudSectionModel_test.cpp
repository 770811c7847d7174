// What the Read Aloud section shows and does for each state of the reading voice, without a
// display.
#include "Sources/Quendra/SettingsWindow/ReadAloudSectionModel.hpp"

#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/ScriptedReadingVoice.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using Action = ReadAloudSectionModel::Action;
using Button = ReadAloudSectionModel::Button;

// Runs the model over a real ReadingVoice whose services come from a scripted fake, so the tests
// can set what is installed, play a download and read the log lines it leaves.
class ReadAloudSectionModelTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
        // This phrase turns up inside the switch's caption, which one of the tests compares word
        // for word.
        settings->readPhrase = "Quendra read";
    }
    // Each call builds a new voice and model over the same fake and settings, and destroys the
    // earlier pair. A reference from a previous call must not be used afterwards.
    ReadAloudSectionModel& model() {
        voice = std::make_unique<ReadingVoice>(fake.services(*settings));
        made = std::make_unique<ReadAloudSectionModel>(
            *settings, *voice, [this](const std::string& text) { spoken.push_back(text); },
            [this] { return chosenFile; });
        return *made;
    }
    // Read when the button is pressed, not when the model is made, so a test can set it later.
    // Empty stands for a cancelled file dialog.
    std::optional<std::filesystem::path> chosenFile;

    // Members are destroyed in reverse order, so the model goes before the voice it refers to, and
    // the voice before the fake that serves it.
    testing::ScriptedReadingVoice fake;
    std::unique_ptr<ReadingVoice> voice;
    std::unique_ptr<ReadAloudSectionModel> made;
    std::vector<std::string> spoken;
};

TEST_F(ReadAloudSectionModelTest, EachStateShowsItsStatusAndButtons) {
    ReadAloudSectionModel& section = model();
    EXPECT_FALSE(section.checkmark());
    EXPECT_EQ(section.status(), "Not downloaded yet, 372 MB");
    EXPECT_THAT(section.buttons(), ElementsAre(Button{"Download", Action::download}));
    EXPECT_EQ(section.progress(), std::nullopt);

    // One script covers two states: it reports 42%, which shows the section while downloading, and
    // then throws, which leaves the voice failed.
    fake.scripts = {[](const std::function<void(double)>& progress) {
        progress(0.42);
        throw std::runtime_error("offline");
    }};
    // The press only asks for the download; the script plays when runDownload() is called, so the
    // log line can be checked in between.
    section.press(Action::download);
    EXPECT_EQ(fake.lines.back(), "reading voice: download asked for (Settings \u203A General)");
    // What the section shows while the download is at 42%.
    std::string status;
    std::optional<double> progress;
    std::vector<Button> buttons;
    // By the time runDownload() returns the voice has already failed, so the downloading state has
    // to be captured from inside the progress callback and compared afterwards.
    voice->addProgressWatcher(foundation::UUID(), [&](double) {
        status = section.status();
        progress = section.progress();
        buttons = section.buttons();
    });
    fake.runDownload();
    EXPECT_EQ(status, "Downloading\u2026 42% of 372 MB");
    EXPECT_EQ(progress, 0.42);
    EXPECT_THAT(buttons, ElementsAre(Button{"Cancel", Action::cancel}));

    EXPECT_EQ(voice->state(), ReadingVoice::State::failed());
    EXPECT_THAT(section.buttons(), ElementsAre(Button{"Try Again", Action::tryAgain}));
    section.press(Action::tryAgain);
    EXPECT_EQ(fake.lines.back(), "reading voice: download asked for (Settings \u203A General, Try Again)");
    section.press(Action::cancel);
    EXPECT_EQ(fake.lines.back(), "reading voice: download cancelled (Settings \u203A General)");

    // Changing the fake alone tells the voice nothing; appeared() makes it look again, as showing
    // the section does.
    fake.installed = true;
    section.appeared();
    EXPECT_TRUE(section.checkmark());
    EXPECT_EQ(section.status(), "English (default), installed, 372 MB");
    EXPECT_THAT(section.buttons(),
                ElementsAre(Button{"Play Sample", Action::playSample}, Button{"Remove", Action::remove}));
    section.press(Action::playSample);
    EXPECT_THAT(spoken, ElementsAre("This is the reading voice. It sounds natural, and it runs on your computer."));
    section.press(Action::remove);
    EXPECT_EQ(voice->state(), ReadingVoice::State::notInstalled());
}

TEST_F(ReadAloudSectionModelTest, TheSwitchShowsOnWhileReadAloudWaitsForItsVoice) {
    ReadAloudSectionModel& section = model();
    EXPECT_FALSE(section.switchOn());
    EXPECT_EQ(section.switchCaption(), "Say \u201CQuendra read\u201D to hear the selected text or the newest reply.");
    section.setSwitch(true);
    EXPECT_TRUE(section.switchOn());
    // The switch shows on although the setting is still off: the voice is not installed yet, so
    // the wish is remembered and the setting follows later.
    EXPECT_FALSE(settings->readAloud.get());
    EXPECT_EQ(section.switchCaption(), "Turns on when the reading voice is ready");
    EXPECT_EQ(fake.lines.front(), "read aloud: turns on when the reading voice is ready (Settings \u203A General)");
    settings->modelStatus = ModelStatus::loading();
    section.setSwitch(false);
    EXPECT_FALSE(section.switchOn());
    EXPECT_EQ(fake.lines.back(), "read aloud off (Settings \u203A General)");
}

TEST_F(ReadAloudSectionModelTest, ThePickerChoosesTheVoiceAndKokorosVoiceTakesAVoiceFile) {
    ReadAloudSectionModel& section = model();
    EXPECT_TRUE(section.naturalVoiceChosen());
    section.chooseVoice(false);
    EXPECT_FALSE(section.naturalVoiceChosen());
    // Picking the system voice starts no download; only the pick of the natural voice below does.
    EXPECT_EQ(voice->state(), ReadingVoice::State::notInstalled());
    section.chooseVoice(true);  // the first time: fetched
    EXPECT_TRUE(section.naturalVoiceChosen());
    EXPECT_EQ(voice->state(), ReadingVoice::State::downloading(0));

    // The pack is set before model() is called again, so the new voice is built with it. From here
    // on only the new reference is valid.
    fake.readingPack = KokoroPacks::english();
    fake.installed = true;
    ReadAloudSectionModel& kokoro = model();
    EXPECT_EQ(kokoro.status(), "English (default), installed, 326 MB");
    EXPECT_THAT(kokoro.buttons(), ElementsAre(Button{"Play Sample", Action::playSample},
                                              Button{"Voice File\u2026", Action::voiceFile},
                                              Button{"Remove", Action::remove}));
    // chosenFile is still empty, so the press ends before the voice is given anything.
    kokoro.press(Action::voiceFile);  // cancelled: nothing taken
    EXPECT_TRUE(fake.voiceFiles.empty());
    chosenFile = "/home/u/af_bella.bin";
    kokoro.press(Action::voiceFile);
    EXPECT_THAT(fake.voiceFiles, ElementsAre("/home/u/af_bella.bin"));
    // The voice's name is the file's name without its extension: af_bella.bin gives af_bella.
    EXPECT_EQ(settings->naturalVoiceName.get(), "af_bella");
}

TEST_F(ReadAloudSectionModelTest, AQueuedDownloadCanBeCancelled) {
    ReadAloudSectionModel& section = model();
    // Asked of the voice directly, since the section's own buttons do not queue behind the speech
    // model in these tests.
    voice->requestDownload(true, "setup");
    EXPECT_EQ(section.status(), "Downloads after the speech model, 372 MB");
    EXPECT_THAT(section.buttons(), ElementsAre(Button{"Cancel", Action::cancel}));
    int changes = 0;
    const auto watch = section.subscribeChanges([&] { ++changes; });
    section.press(Action::cancel);
    // Cancelling may send more than one notice, so the test requires at least one and does not fix
    // the number.
    EXPECT_GE(changes, 1);
    EXPECT_THAT(section.buttons(), ElementsAre(Button{"Download", Action::download}));
}

}  // namespace
}  // namespace quendra

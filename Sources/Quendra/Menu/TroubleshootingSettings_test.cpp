/*
 * Checks the view model without any widget, on simulated hardware and a clock that moves only when
 * a test advances it. A test prepares devices, permission and lid first, then calls open(), which
 * starts the router and shows the page as a user would. After that, advance(0) delivers what is
 * already due, while advance(0.5) lets one refresh tick pass. The difference shows which changes
 * arrive at once and which wait for polling.
 */
#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"

#include "Sources/Quendra/Basics/ShareableLog.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace testing::devices;
using Rows = TroubleshootingSettings::MicRows;
using Look = TroubleshootingTexts::MicResult::Look;
using coreaudio::AuthorizationStatus;

class TroubleshootingSettingsTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        MicRouter::forgetLastDictationUID();
        // Set here rather than in open(), so a test can replace it before the model reads it.
        hardware().setAuthorization(AuthorizationStatus::authorized);
    }
    // The page as it opens: the router is running and the page has appeared.
    TroubleshootingSettings& open() {
        router = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
        router->start();
        // Lets the router's pending main loop work run before the model is built on it.
        desktop.advance(0);
        page = std::make_unique<TroubleshootingSettings>(TroubleshootingSettings::Services{
            *settings, *router, hardware(), desktop.dispatcher(), store, desktop.application().notificationCenter(),
            desktop.workspace(), [this] { return filesOnDisk; }, [this] { ++setupsRun; }, [] {}});
        page->appeared();
        return *page;
    }
    // Uses 16000 samples for each second, so silence(40) is 640,000 zeros.
    std::vector<float> silence(double seconds) { return std::vector<float>(size_t(16000 * seconds), 0.0f); }

    bool filesOnDisk = false;
    int setupsRun = 0;
    std::unique_ptr<MicRouter> router;
    std::unique_ptr<TroubleshootingSettings> page;
};

TEST_F(TroubleshootingSettingsTest, AllowingTheMicrophoneBringsTheTestRowWithoutARefresh) {
    add(usb);
    // With this second argument the simulated request ends in a yes, which arrives through the
    // main loop and not inside the call.
    hardware().setAuthorization(AuthorizationStatus::notDetermined, true);
    auto& page = open();
    EXPECT_EQ(page.micRows(), Rows::allow);
    page.askForMicrophone();
    EXPECT_EQ(page.permission(), PermissionState::waiting);
    EXPECT_EQ(page.micRows(), Rows::allow);
    // The clock stands still, so no tick runs and the new row can come only from the answer
    // itself.
    desktop.advance(0);
    EXPECT_EQ(page.permission(), PermissionState::granted);
    EXPECT_EQ(page.micRows(), Rows::testRow);

    hardware().setAuthorization(AuthorizationStatus::denied);
    // Access withdrawn later sends the model no answer, so it takes a tick to be noticed.
    desktop.advance(0.5);
    EXPECT_EQ(page.micRows(), Rows::denied);
}

TEST_F(TroubleshootingSettingsTest, NoMicrophoneUntilOneAppearsThenATestThatStopsAtThirtySeconds) {
    auto& page = open();
    EXPECT_EQ(page.micRows(), Rows::noMicrophone);
    // Longer than the 30 s limit, so it is the limit that ends the test and not the end of the
    // recording.
    add(usb, {silence(40)});
    desktop.advance(0.5);
    EXPECT_EQ(page.micRows(), Rows::testRow);

    page.startTest();
    EXPECT_EQ(page.micRows(), Rows::check);
    desktop.advance(5);
    EXPECT_EQ(page.verdict(), MicVerdict::silent);
    EXPECT_EQ(page.micResult().look, Look::silentProblem);
    EXPECT_EQ(page.micResult().title, "Blue Yeti sent no sound");
    // Brings the total to 5 + 25.5 = 30.5 s, one tick past the limit.
    desktop.advance(25.5);
    EXPECT_FALSE(page.testing());
    EXPECT_FALSE(page.micTest().running());
    EXPECT_EQ(page.micRows(), Rows::testRow);
}

TEST_F(TroubleshootingSettingsTest, ClosingAnyWindowOrPickingAnotherMicrophoneActsOnARunningTest) {
    std::vector<float> voice(16000 * 20);
    // A square wave that swings between 0.2 and -0.2 every 10 samples: a period of 20 samples, or
    // 800 Hz, loud enough to count as a voice.
    for (size_t i = 0; i < voice.size(); ++i) voice[i] = (i % 20 < 10) ? 0.2f : -0.2f;
    add(usb, {voice});
    add(usb2, {silence(20)});
    auto& page = open();
    page.startTest();
    desktop.advance(1);
    EXPECT_EQ(page.verdict(), MicVerdict::heard);
    // The clock isn't advanced after this, so the checks below prove that the restart happens
    // within the call and drops the old levels.
    page.chooseMicrophone(usb2.uid);
    EXPECT_EQ(page.verdict(), MicVerdict::listening);
    EXPECT_TRUE(page.micTest().levels().empty());
    EXPECT_EQ(page.micTest().uid(), usb2.uid);

    appkit::WindowInfo history;
    // A window that has nothing to do with the page, to show that closing any of them ends the
    // test.
    history.title = "Dictation History";
    history.visible = true;
    const int64_t window = desktop.application().openWindow(history);
    desktop.application().closeWindow(window);
    EXPECT_FALSE(page.testing());
    page.startTest();
    // The second way out: hiding the page ends a new test just as the closing window ended the
    // first.
    page.disappeared();
    EXPECT_FALSE(page.testing());
}

TEST_F(TroubleshootingSettingsTest, AClosedLidSilencingTheBuiltInMicrophoneIsSaidSo) {
    add(builtIn, {silence(10)});
    hardware().setLidClosed(true);
    // Chosen by hand, so the test listens to the built-in microphone whatever the router makes of
    // the closed lid.
    settings->microphoneUID = builtIn.uid;
    auto& page = open();
    ASSERT_TRUE(page.micNotice());
    // This title also shows that the wake word isn't reported as paused, since that title would
    // win.
    EXPECT_EQ(page.micNotice()->title, TroubleshootingTexts::lidClosedTitle);
    page.startTest();
    // The notice needs no test, but this result does: the lid is named only once the verdict is
    // silent.
    desktop.advance(4.5);
    EXPECT_EQ(page.micResult().look, Look::lidClosed);
    EXPECT_EQ(page.micResult().text, TroubleshootingTexts::lidClosedProblemText);
}

TEST_F(TroubleshootingSettingsTest, TheModelRowMovesToLoadingOnceTheFilesAreThere) {
    auto& page = open();
    EXPECT_EQ(page.modelStep(), ModelStep::downloading);
    EXPECT_EQ(TroubleshootingTexts::modelRow(page.modelStep(), page.modelDownloadSize()).title, "Downloading the speech model (about 0.6 GB)…");
    filesOnDisk = true;
    desktop.advance(0.5);
    EXPECT_EQ(TroubleshootingTexts::modelRow(page.modelStep(), page.modelDownloadSize()).title, "Loading the speech model…");
    settings->modelStatus = ModelStatus::ready();
    // The files vanish after the model is ready, and the row must not fall back to downloading.
    filesOnDisk = false;
    desktop.advance(0.5);
    EXPECT_EQ(TroubleshootingTexts::modelRow(page.modelStep(), page.modelDownloadSize()).title, "Speech model ready.");
    // Needs no tick, because modelStep() reads the status afresh on each call.
    settings->modelStatus = ModelStatus::failed("offline");
    EXPECT_EQ(TroubleshootingTexts::modelRow(page.modelStep(), page.modelDownloadSize()).look, TroubleshootingTexts::ModelRow::Look::problem);

    int retries = 0;
    auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
        QuendraRetrySpeechModel, [&](const foundation::Notification&) { ++retries; });
    // Empties the log lines gathered so far, so exactly one line is expected from the click.
    newLogLines();
    page.tryAgain();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"speech model Try Again"}));
}

TEST_F(TroubleshootingSettingsTest, TheLogRowsOpenTheCopyAndTheFullLogAndSetupRunsAgain) {
    auto& page = open();
    settings->logDictatedText = false;
    EXPECT_EQ(page.fullLogCaption(),
              "Dictated text logging is off. Earlier log entries may still contain text recorded while it was on.");
    page.openLog();
    page.openFullLog();
    page.runSetupAgain();
    // In the order of the clicks: the first row opens the shareable copy, the second the log
    // itself.
    EXPECT_EQ(desktop.workspace().openedURLs(),
              (std::vector<std::string>{AppLog::copyURL().string(), AppLog::logURL().string()}));
    EXPECT_EQ(setupsRun, 1);
}

}  // namespace
}  // namespace quendra

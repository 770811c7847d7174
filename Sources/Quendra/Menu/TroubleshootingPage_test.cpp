/*
 * Drives the real page widget offscreen, over simulated audio hardware and a simulated clock, and
 * checks what a user would see: visible labels, buttons found by their caption and the search
 * anchors. The fixture builds the router, then the model, then the page, since each borrows the
 * one before it. A test changes a device, a setting or the file flag, then calls settle() so that
 * the model and the page both catch up before it looks.
 */
#include "Sources/Quendra/Menu/TroubleshootingPage.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace testing::devices;

class TroubleshootingPageTest : public testing::CaptureFixture {
protected:
    // The authorization is set before the model exists because the model's constructor already
    // reads the permission.
    void SetUp() override {
        CaptureFixture::SetUp();
        testing::offscreenQtApplication();
        MicRouter::forgetLastDictationUID();
        hardware().setAuthorization(coreaudio::AuthorizationStatus::authorized);
        router = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
        router->start();
        desktop.advance(0);
        model = std::make_unique<TroubleshootingSettings>(TroubleshootingSettings::Services{
            *settings, *router, hardware(), desktop.dispatcher(), store, desktop.application().notificationCenter(),
            desktop.workspace(), [this] { return filesOnDisk; }, [] {}, [] {}});
        page = makeTroubleshootingPage(*model);
        page->resize(560, 900);
        page->show();
        settle();
    }
    // The page borrows the model, so it goes first. The member order below gives the same sequence
    // if the fixture is destroyed without this step.
    void TearDown() override {
        page.reset();
        CaptureFixture::TearDown();
    }
    // Lets the model's clock run, then the page redraw.
    void settle(double seconds = 0) {
        desktop.advance(seconds);
        // The second pass handles events that were posted while the first one ran.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Compares the whole text, and skips rows that exist in the widget tree but are hidden.
    bool shows(const std::string& text) {
        for (auto* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page.get()) && label->text().toStdString() == text) return true;
        return false;
    }
    QPushButton* buttonTitled(const char* title) {
        for (auto* button : page->findChildren<QPushButton*>())
            if (button->isVisibleTo(page.get()) && button->text() == title) return button;
        return nullptr;
    }

    // Read through a lambda on every look, so a test can flip it while the page is up.
    bool filesOnDisk = false;
    std::unique_ptr<MicRouter> router;
    std::unique_ptr<TroubleshootingSettings> model;
    std::unique_ptr<QWidget> page;
};

TEST_F(TroubleshootingPageTest, NoMicrophoneFoundUntilADeviceAppearsThenTheTestRunsInPlace) {
    EXPECT_TRUE(shows("No microphone found"));
    EXPECT_EQ(buttonTitled("Test Microphone"), nullptr);
    add(usb, {std::vector<float>(16000 * 10, 0.0f)});
    // One 0.5 s tick of the model is what lists the new device.
    settle(0.5);
    EXPECT_FALSE(shows("No microphone found"));
    ASSERT_NE(buttonTitled("Test Microphone"), nullptr);
    buttonTitled("Test Microphone")->click();
    settle();
    EXPECT_TRUE(shows("Say something, like “Testing, one, two, three.”"));
    ASSERT_NE(buttonTitled("Stop Test"), nullptr);
    // Long enough for the verdict to leave "listening", and well within the 10 s of zeros the
    // device plays.
    settle(4.5);
    EXPECT_TRUE(shows("Blue Yeti sent no sound"));
    buttonTitled("Stop Test")->click();
    settle();
    EXPECT_NE(buttonTitled("Test Microphone"), nullptr);
}

TEST_F(TroubleshootingPageTest, TheModelRowFollowsTheFilesAndTryAgainAsksForARetry) {
    EXPECT_TRUE(shows("Downloading the speech model (about 0.6 GB)…"));
    filesOnDisk = true;
    settle(0.5);
    EXPECT_TRUE(shows("Loading the speech model…"));
    settings->modelStatus = ModelStatus::failed("offline");
    // No time has to pass here: a status change reaches the model at once, unlike the files, which
    // wait for a tick.
    settle();
    int retries = 0;
    auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
        QuendraRetrySpeechModel, [&](const foundation::Notification&) { ++retries; });
    ASSERT_NE(buttonTitled("Try Again"), nullptr);
    // Takes the lines logged so far, so the check below sees just those of the click.
    newLogLines();
    buttonTitled("Try Again")->click();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"speech model Try Again"}));

    std::vector<std::string> anchors;
    for (auto* widget : page->findChildren<QWidget*>())
        if (auto anchor = widget->property("settingsAnchor"); anchor.isValid()) anchors.push_back(anchor.toString().toStdString());
    // Sorted so that the check doesn't depend on the order of the widget tree.
    std::sort(anchors.begin(), anchors.end());
    EXPECT_EQ(anchors, (std::vector<std::string>{"trouble.fullLog", "trouble.log", "trouble.model", "trouble.setup"}));
}

}  // namespace
}  // namespace quendra

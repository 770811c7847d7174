/*
 * Checks the status line at three levels. A table of wake states goes through the two static
 * builders, then a lone widget is given content by hand, and last a router on the fixture's
 * devices drives the line inside the Voice Commands page and the practice sheet. The view tests
 * change a setting or show a sheet, advance the fixture's clock, run Qt's events and only then
 * read the content.
 */
#include "Sources/Quendra/VoiceCommands/PowerStatusLine.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace quendra {
namespace {

using namespace testing::devices;
using Content = PowerStatusLine::Content;

TEST(PowerStatusLine, ThePageNamesTheMicrophoneAndThePracticeShowsTheLongerStatus) {
    // The curly quotes are part of the argument, and pageLine() is expected to put the phrase into
    // its text as given.
    const std::string quoted = "“jarvis”";
    struct Case {
        const char* name;
        MicRouter::WakeState state;
        std::optional<Content> page, practice;
    };
    const std::string noMic = "No microphone is connected. Connect your headphones or plug in a mic.";
    // The first row differs from the USB row only in its leading false, and that alone must give
    // no line from either builder. Without a microphone both builders must agree and report
    // paused; in the other rows only the title differs between them.
    const Case cases[] = {
        {"not listening", {false, input(usb), {input(usb)}, true, false, {}}, std::nullopt, std::nullopt},
        {"no microphone",
         {true, std::nullopt, {}, true, false, {}},
         Content{"Wake word paused: no mic it can use", noMic, true},
         Content{"Wake word paused: no mic it can use", noMic, true}},
        {"a USB microphone",
         {true, input(usb), {input(usb)}, true, false, {}},
         Content{"Listening for wake word “jarvis” on Blue Yeti", "", false},
         Content{"Wake word: listening on Blue Yeti", "", false}},
        {"AirPods",
         {true, input(airPods), {input(airPods)}, true, false, {}},
         Content{"Listening for wake word “jarvis” through AirPods Pro",
                 "Call-quality sound in your headphones while it listens.", false},
         Content{"Wake word: listening through AirPods Pro", "Call-quality sound in your headphones while it listens.",
                 false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PowerStatusLine::pageLine(c.state, quoted), c.page) << c.name;
        EXPECT_EQ(PowerStatusLine::practiceLine(c.state), c.practice) << c.name;
    }
}

TEST(PowerStatusLine, ShowsTheDetailBelowAndAsTooltipAndGreysThePausedDot) {
    testing::offscreenQtApplication();
    PowerStatusLine line;
    // The constructor shows empty content, so a new line is hidden before anyone calls it.
    EXPECT_TRUE(line.isHidden());
    line.showContent(Content{"Wake word: listening on Blue Yeti", "", false});
    EXPECT_FALSE(line.isHidden());
    const QColor listening = line.dotColor();
    // isVisibleTo() asks about each label relative to the line, so the check picks out the caption
    // that showContent() hid for its empty detail.
    std::vector<std::string> shown;
    for (auto* label : line.findChildren<QLabel*>())
        if (label->isVisibleTo(&line)) shown.push_back(label->text().toStdString());
    EXPECT_EQ(shown, std::vector<std::string>{"Wake word: listening on Blue Yeti"});
    EXPECT_TRUE(line.toolTip().isEmpty());

    line.showContent(Content{"Wake word paused: no mic it can use", "Plug in a mic.", true});
    shown.clear();
    for (auto* label : line.findChildren<QLabel*>())
        if (label->isVisibleTo(&line)) shown.push_back(label->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Wake word paused: no mic it can use", "Plug in a mic."}));
    EXPECT_EQ(line.toolTip().toStdString(), "Plug in a mic.");
    EXPECT_NE(line.dotColor(), listening);
    // The paused colour has its alpha multiplied by 0.6, so it must come out fainter as well as
    // different.
    EXPECT_LT(line.dotColor().alphaF(), listening.alphaF());

    line.showContent(std::nullopt);
    EXPECT_TRUE(line.isHidden());
}

class PowerStatusLineViews : public testing::CaptureFixture {
protected:
    // The base fixture goes first because the device, the settings and the router all build on it.
    // The microphone and the phrase are in place before the router starts.
    void SetUp() override {
        CaptureFixture::SetUp();
        testing::offscreenQtApplication();
        add(usb);
        desktop.advance(0);
        settings->wakePhrase = "Jarvis";
        router = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
        router->start();
    }
    foundation::NotificationCenter center;
    // The router refers to the base fixture's settings; as a member of the derived class it is
    // destroyed before the base's members.
    std::unique_ptr<MicRouter> router;
};

TEST_F(PowerStatusLineViews, ThePageShowsTheLineWhileTheWakeWordListens) {
    VoiceCommandSettings page(*settings, store, center, router.get());
    // Nothing has asked for listening yet, so the page's line exists but has no content.
    EXPECT_EQ(page.powerLine()->content(), std::nullopt);
    settings->listenTest = true;
    desktop.advance(MicRouter::refreshDelay);
    QApplication::processEvents();
    EXPECT_EQ(page.powerLine()->content(), (Content{"Listening for wake word “jarvis” on Blue Yeti", "", false}));
    EXPECT_TRUE(page.powerLine()->isVisibleTo(&page));
}

TEST_F(PowerStatusLineViews, TheWakePracticeShowsWhichMicrophoneListens) {
    PracticeSheet sheet(VoiceCommand::wake, *settings, center, router.get(), [] {});
    sheet.show();
    // A click only schedules the step change on a zero timer, so the buttons in this list stay
    // alive until the loop is over.
    for (auto* button : sheet.findChildren<QPushButton*>())
        if (button->text() == "Your turn") button->click();
    QApplication::processEvents();  // the step changes once the click is over
    ASSERT_EQ(sheet.step(), 2);
    desktop.advance(MicRouter::refreshDelay);
    QApplication::processEvents();
    ASSERT_NE(sheet.powerLine(), nullptr);
    EXPECT_EQ(sheet.powerLine()->content(), (Content{"Wake word: listening on Blue Yeti", "", false}));
    // Hiding clears the practice without rebuilding the page: the line is still the same object,
    // and its content goes away through the settings subscription.
    sheet.hide();
    QApplication::processEvents();
    EXPECT_EQ(sheet.powerLine()->content(), std::nullopt);

    // The line is built only for the wake command, and only on the second step, so a new send
    // sheet has none.
    PracticeSheet send(VoiceCommand::send, *settings, center, router.get(), [] {});
    EXPECT_EQ(send.powerLine(), nullptr);
}

}  // namespace
}  // namespace quendra

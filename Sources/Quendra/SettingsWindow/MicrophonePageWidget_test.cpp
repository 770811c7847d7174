/*
 * Runs the real page, model and router over the fixture's devices in an offscreen Qt application,
 * and checks both the visible labels and the settings. The single test is a sequence: each step
 * starts from the row order the step before has left. Redraws are queued, so events are processed
 * after an action before the page is read again.
 */
#include "Sources/Quendra/SettingsWindow/MicrophonePageWidget.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>
#include <cstdlib>

namespace quendra {
namespace {

using namespace testing::devices;

QApplication& application() { return testing::offscreenQtApplication(); }

class MicrophonePageWidgetTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // Qt needs the application object before the first widget is made.
        application();
        // A static call: the remembered microphone belongs to no single router, so one left by an
        // earlier test could otherwise affect this one.
        MicRouter::forgetLastDictationUID();
        // The devices are in place before the router starts, so its first choice already takes
        // them into account.
        add(airPodsInMusicMode);
        add(usb);
        add(builtIn);
        desktop.advance(0);
        // With this on, the title is expected to name the wake word as well as dictation.
        settings->listenTest = true;
        router = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
        router->start();
        model = std::make_unique<MicrophoneSettings>(*settings, *router);
        page = makeMicrophonePage(*model);
        page->resize(560, 720);
    }
    // The page itself is never shown, so isVisible would be false for every label. isVisibleTo
    // asks whether a label would appear if the page did, which leaves out the hidden captions.
    std::vector<std::string> labelTexts() {
        std::vector<std::string> texts;
        for (auto* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page.get())) texts.push_back(label->text().toStdString());
        return texts;
    }
    bool shows(const std::string& text) {
        auto texts = labelTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The test relies on the result following the order of the rows, so up[1] is the second row's
    // button. The pointers must not be used after a rebuild, which replaces the rows.
    std::vector<QToolButton*> buttons(const char* help) {
        std::vector<QToolButton*> found;
        for (auto* button : page->findChildren<QToolButton*>())
            if (button->toolTip() == help) found.push_back(button);
        return found;
    }
    // Members are destroyed in reverse order: the page goes before the model it refers to, and the
    // model before its router.
    std::unique_ptr<MicRouter> router;
    std::unique_ptr<MicrophoneSettings> model;
    std::unique_ptr<QWidget> page;
};

TEST_F(MicrophonePageWidgetTest, ShowsThePageAndMovesRows) {
    QApplication::processEvents();
    const auto png = std::filesystem::current_path() / "microphone-page.png";
    // grab draws the page without showing it; the picture is left in the working directory.
    EXPECT_TRUE(page->grab().save(QString::fromStdString(png.string()), "PNG")) << png;

    for (const char* text : {"Which mic to use", "Microphone", "Wireless headphones", "Anna's AirPods", "Not available as a mic",
                             "USB or plugged-in mic", "Blue Yeti", "Using now", "Display or webcam mic", "None connected",
                             "Not connected", "Laptop built-in mic", "MacBook Pro Microphone", "Available", "Now",
                             "Using Blue Yeti for dictation and the wake word",
                             "Your AirPods are connected, but your system isn't offering them as a mic.",
                             MicrophoneSettings::listeningCaption})
        EXPECT_TRUE(shows(text)) << text;
    // The long warning is built by the same function the page uses, from a row with a headset name
    // but no device.
    EXPECT_TRUE(shows(MicrophoneSettings::notOfferedText({MicKind::headphones, std::nullopt,
                                                          MicRoute::RowStatus::notOfferedAsMic, "Anna's AirPods"})));
    // This caption is for dictation through headphones; here dictation uses the USB microphone.
    EXPECT_FALSE(shows(MicrophoneSettings::bluetoothStartCaption));

    auto* picker = page->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText().toStdString(), "Automatic (use my order)");
    EXPECT_EQ(picker->count(), 4);  // automatic, system default and the two inputs
    std::vector<std::string> anchors;
    for (auto* widget : page->findChildren<QWidget*>())
        if (auto anchor = widget->property("settingsAnchor"); anchor.isValid()) anchors.push_back(anchor.toString().toStdString());
    // Four rows but no mic.order.4: the first row has the plain anchor and the numbers start at
    // the second.
    EXPECT_EQ(anchors, (std::vector<std::string>{"mic.choice", "mic.order", "mic.order.1", "mic.order.2", "mic.order.3"}));

    auto up = buttons("Move up"), down = buttons("Move down");
    // Each kind has a row, even the display kind with nothing connected.
    ASSERT_EQ(up.size(), 4u);
    ASSERT_EQ(down.size(), 4u);
    EXPECT_FALSE(up[0]->isEnabled());
    EXPECT_TRUE(up[1]->isEnabled());
    EXPECT_FALSE(down[3]->isEnabled());
    up[1]->click();  // the second row, USB, becomes the first
    QApplication::processEvents();
    EXPECT_EQ(settings->micOrder.get(),
              (std::vector<MicKind>{MicKind::usb, MicKind::headphones, MicKind::display, MicKind::builtIn}));
    // The move must reach the store too, not just the setting in memory.
    EXPECT_TRUE(store.object("micOrder"));
    auto rows = labelTexts();
    auto usbTitle = std::find(rows.begin(), rows.end(), "USB or plugged-in mic");
    auto headphonesTitle = std::find(rows.begin(), rows.end(), "Wireless headphones");
    EXPECT_LT(usbTitle - rows.begin(), headphonesTitle - rows.begin());

    // Dropping the last row on top moves the kind there (the list reports the move as its model's).
    auto* list = page->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // Index 3 to gap 0 turns USB, headphones, display, built-in into built-in, USB, headphones,
    // display.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 3, QModelIndex(), 0));
    QApplication::processEvents();
    EXPECT_EQ(settings->micOrder.get(),
              (std::vector<MicKind>{MicKind::builtIn, MicKind::usb, MicKind::headphones, MicKind::display}));
    // The list moved its own item and was then rebuilt; the count shows that no row was doubled or
    // lost.
    EXPECT_EQ(list->count(), 4);

    // Choosing the system default in the picker writes the choice and changes the caption.
    picker->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal of a user's pick is sent by hand.
    // Index 1 is the system default, after the automatic entry.
    Q_EMIT picker->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(settings->microphoneUID.get(), "");
    EXPECT_TRUE(shows("Always uses the mic chosen above. If it's disconnected, Quendra falls back to this order and says so below."));
}

}  // namespace
}  // namespace quendra

// The application's windows on the real X server (1280 × 800, the size of scripts/desktop-test):
// each opens inside the screen's work area, frame and all, at its own first size; and the General
// page tells of a global key another client of the server holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/X11Keyboard.hpp"
#include "Sources/Quendra/Hotkey/TakenKeys.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
#include "Sources/Quendra/Shell/SettingsPagesTestDesktop.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"
#include "Sources/Quendra/Transcription/TranscriptionJob.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;

// Shown, then placed by the window manager (or, without one, where the window asked).
::testing::AssertionResult opensOnScreen(QWidget* window, const char* name) {
    if (!window) return ::testing::AssertionFailure() << name << ": no window";
    if (!waitUntil([&] { return window->isVisible(); })) return ::testing::AssertionFailure() << name << ": not shown";
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        return ::testing::AssertionFailure() << name << ": frame " << frame.x() << "," << frame.y() << " "
                                             << frame.width() << "x" << frame.height() << " outside " << area.width()
                                             << "x" << area.height();
    return ::testing::AssertionSuccess();
}

// The characters of the widgets' texts that their font cannot draw (a box on screen), as
// "text: U+XXXX" lines. Markup is read as shown, so rich texts count by their characters too.
std::vector<std::string> undrawableCharacters(QWidget* root) {
    std::vector<std::string> found;
    auto check = [&](const QString& text, const QFont& font) {
        const QFontMetrics metrics(font);
        for (char32_t c : text.toUcs4())
            if (c > ' ' && c != 0xfe0f && !metrics.inFontUcs4(c))
                found.push_back(text.toStdString() + ": U+" + QString::number(uint(c), 16).toUpper().toStdString());
    };
    for (QLabel* label : root->findChildren<QLabel*>()) check(label->text(), label->font());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) check(button->text(), button->font());
    return found;
}

TEST(WindowsOnX11, SettingsTranscribeAFileAndTheShortcutsOpenInsideTheScreen) {
    SKIP_WITHOUT_DESKTOP();
    testing::SettingsPagesTestDesktop desk;
    auto& loop = desk.loop;
    SettingsPages::configure(desk.services());
    SettingsPages::open(SettingsTab::general);
    EXPECT_TRUE(opensOnScreen(SettingsPages::window(), "Settings"));
    // A picture of every page beside the test run, to look at.
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::microphone, SettingsTab::voice, SettingsTab::apps,
                            SettingsTab::dictionary, SettingsTab::snippets, SettingsTab::speed, SettingsTab::privacy,
                            SettingsTab::agents, SettingsTab::troubleshooting}) {
        SettingsPages::open(tab);
        loop.runFor(0.2);
        const std::string name = "settings-" + std::string(foundation::rawValue(tab)) + ".png";
        EXPECT_TRUE(SettingsPages::window()->grab().save(QString::fromStdString(name), "PNG")) << name;
        EXPECT_EQ(undrawableCharacters(SettingsPages::window()), std::vector<std::string>{}) << name;
    }

    TranscriptionJob job(desk.store, loop, [](const std::filesystem::path&, bool, const FileTranscription::Progress&) {
        return Transcript{};
    }, [](const std::string&) {});
    desktop::MemoryPanels panels;
    TranscribeWindow::configure({job, desk.pasteboard, panels});
    TranscribeWindow::showWindow();
    EXPECT_TRUE(opensOnScreen(TranscribeWindow::window(), "Transcribe a File"));

    ShortcutSheetView::showWindow(desk.settings, desk.store);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::topLevelWindows().size() >= 3; }));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        EXPECT_TRUE(opensOnScreen(window, qPrintable(window->windowTitle())));
    }
    TranscribeWindow::reset();  // before the job it shows goes
    SettingsPages::forget();
}

// A desktop that grabbed Ctrl+Alt+W for itself: the General page says another program uses the
// listening key (the log line's words are TakenKeys_test's).
TEST(WindowsOnX11, TheGeneralPageSaysWhichGlobalKeyAnotherProgramHolds) {
    SKIP_WITHOUT_DESKTOP();
    testing::SettingsPagesTestDesktop desk;
    Display* holder = XOpenDisplay(nullptr);
    ASSERT_NE(holder, nullptr);
    const KeyCode w = XKeysymToKeycode(holder, XK_w);
    XGrabKey(holder, w, ControlMask | Mod1Mask, DefaultRootWindow(holder), False, GrabModeAsync, GrabModeAsync);
    XSync(holder, False);
    x11desktop::X11Keyboard keyboard;
    ASSERT_EQ(takenGlobalKeys(keyboard, HotkeyChoice::rightOption()).size(), 1u);
    SettingsPages::Services services = desk.services();
    services.keyboard = &keyboard;
    SettingsPages::configure(services);
    SettingsPages::open(SettingsTab::general);
    ASSERT_NE(SettingsPages::window(), nullptr);
    // The page classes have no meta-object of their own, so findChild cannot tell them apart.
    GeneralSettings* page = nullptr;
    for (QWidget* child : SettingsPages::window()->findChildren<QWidget*>())
        if (auto* general = dynamic_cast<GeneralSettings*>(child)) page = general;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitUntil([&] { return page->takenKeysNote()->isVisibleTo(page); }));
    EXPECT_NE(page->takenKeysNote()->textValue().find("Ctrl+Alt+W (wake word listening on or off)"), std::string::npos)
        << page->takenKeysNote()->textValue();
    SettingsPages::window()->grab().save("settings-general-taken-key.png", "PNG");
    SettingsPages::forget();
    XCloseDisplay(holder);
}

}  // namespace
}  // namespace quendra

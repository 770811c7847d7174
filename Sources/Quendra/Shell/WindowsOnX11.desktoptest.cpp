// The application's windows on the real X server (1280 × 800, the size of scripts/desktop-test):
// each opens inside the screen's work area, frame and all, at its own first size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryAccessibility.hpp"
#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Desktop/MemoryApplication.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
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

TEST(WindowsOnX11, SettingsTranscribeAFileAndTheShortcutsOpenInsideTheScreen) {
    SKIP_WITHOUT_DESKTOP();
    testing::TemporaryHome home;
    auto& loop = foundation::RunLoop::main();
    MemoryStore store;
    SideFiles files{home.root() / "data" / "Quendra"};
    Settings settings(store, files, [] { return false; });
    appkit::MemoryPasteboard pasteboard;
    desktop::DesktopModel model{pasteboard};
    desktop::MemoryWorkspace workspace{model, loop};
    desktop::MemoryAccessibility accessibility{model, workspace};
    desktop::MemoryApplication application{model, workspace, loop, ::getpid()};
    coreaudio::MemoryAudioHardware hardware{loop};
    MicRouter router(hardware, settings, loop);
    SettingsPages::configure({.settings = &settings,
                              .defaults = &store,
                              .router = &router,
                              .hardware = &hardware,
                              .accessibility = &accessibility,
                              .workspace = &workspace,
                              .pasteboard = &pasteboard,
                              .applicationCenter = &application.notificationCenter(),
                              .application = &application});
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
    }

    TranscriptionJob job(store, loop, [](const std::filesystem::path&, bool, const FileTranscription::Progress&) {
        return Transcript{};
    }, [](const std::string&) {});
    desktop::MemoryPanels panels;
    TranscribeWindow::configure({job, pasteboard, panels});
    TranscribeWindow::showWindow();
    EXPECT_TRUE(opensOnScreen(TranscribeWindow::window(), "Transcribe a File"));

    ShortcutSheetView::showWindow(settings, store);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::topLevelWindows().size() >= 3; }));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        EXPECT_TRUE(opensOnScreen(window, qPrintable(window->windowTitle())));
    }
    TranscribeWindow::reset();  // before the job it shows goes
    SettingsPages::forget();
}

}  // namespace
}  // namespace quendra

// The tray application launched whole on the in-memory desktop: its instance check, its launch
// sequence's lines, the status menu it shows, its menu actions, quit and reopen.
#include "Sources/Quendra/Shell/ApplicationShell.hpp"

#include "Platform/AppKit/Menu.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Platform/Foundation/SingleInstance.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/History/HistoryWindow.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <QApplication>
#include <QWidget>
#include <gmock/gmock.h>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using velomir::AsrModelVersion;

class ApplicationShellTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        offscreenQtApplication();  // the recording bar draws off screen
        store.set(DefaultsValue("v3"), "speechModel");  // no background upgrade unless a test wants it
    }
    ApplicationDesktop desktopFor(foundation::InstanceChannel& channel) {
        ApplicationDesktop made{desktop.application(), desktop.statusBar(), desktop.panels(), desktop.workspace(),
                desktop.accessibility(), desktop.keyboard(), desktop.pasteboards().general(), hardware(),
                desktop.audioOutput(), desktop.dispatcher(), desktop.processInfo(), desktop.notifications(), channel, processes,
                desktop.languages(), *settings, store, version,
                [this](AsrModelVersion version) {
                    if (modelsFail) throw std::runtime_error("Couldn't download the speech model");
                    return velomir::testing::makeScriptedModelSet(home.root() / "set", version);
                },
                [](const std::filesystem::path&) { return false; }, [this] { return startWanted; },
                [this](bool tips) { onboarding.push_back(tips ? "tips" : "setup"); },
                [this](const std::optional<std::string>& from) { whatsNew.push_back(from.value_or("-")); }};
        made.sleep = [this](double seconds) { desktop.dispatcher().manualClock().advance(seconds); };
        return made;
    }
    // The first instance, launched and left running.
    void launch(std::vector<std::string> arguments = {"quendra"}) {
        channel = std::make_unique<foundation::MemoryInstanceChannel>(registry, desktop::MemoryDesktop::ownPid);
        auto started = startApplication(arguments, desktopFor(*channel));
        ASSERT_TRUE(started.shell);
        shell = std::move(started.shell);
        shell->applicationDidFinishLaunching();  // what the application's run begins with
    }
    std::vector<std::string> menuTitles() {
        std::vector<std::string> titles;
        auto items = desktop.statusBar().items();
        if (items.empty() || !items.back()->menu()) return titles;
        for (const auto& item : items.back()->menu()->items())
            if (!item->hidden) titles.push_back(item->isSeparator ? "-" : item->title);
        return titles;
    }
    std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> found;
        for (auto& line : newLogLines())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    foundation::MemoryProcessTable processes;
    std::shared_ptr<foundation::MemoryInstanceRegistry> registry = foundation::MemoryInstanceRegistry::make();
    std::unique_ptr<foundation::MemoryInstanceChannel> channel;
    std::unique_ptr<ApplicationShell> shell;
    void TearDown() override {
        desktop.application().setDelegate(nullptr);
        shell.reset();
        CaptureFixture::TearDown();
    }
    std::string version = "1.0.6";
    bool modelsFail = false;
    bool startWanted = true;
    std::vector<std::string> onboarding, whatsNew;
};

TEST_F(ApplicationShellTest, AFreshHomeRoutesToSetupAndTheMenuIsGettingReady) {
    launch();
    auto log = newLogLines();
    EXPECT_THAT(log, Contains("launch route: setup (version 1.0.6, last seen none)"));
    EXPECT_THAT(log, Contains("launched pid=4242, showing setup"));
    EXPECT_THAT(onboarding, ElementsAre("setup"));
    const auto titles = menuTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Getting Ready\u2026");
    desktop.advance(10);
    EXPECT_THAT(lines("settings: "), ::testing::SizeIs(1));
    desktop.advance(3600);
    EXPECT_THAT(lines("settings: "), ::testing::SizeIs(1));
}

TEST_F(ApplicationShellTest, OnboardedTheModelLoadsAndTheMenuIsReady) {
    settings->onboarded.set(true);
    launch();
    desktop.advance(0);
    auto log = newLogLines();
    EXPECT_THAT(log, Contains("launched pid=4242 accessibility=true"));
    EXPECT_THAT(log, Contains("speech model ready (Parakeet v3) in 0.0s"));
    EXPECT_NE(menuTitles().front(), "Getting Ready\u2026");
    EXPECT_TRUE(onboarding.empty());
}

TEST_F(ApplicationShellTest, FailedLoadsShowTheirNoteAndTryDownloadAgainLogsTheProblems) {
    settings->onboarded.set(true);
    modelsFail = true;
    launch();
    desktop.advance(0);
    EXPECT_THAT(menuTitles(), Contains(HasSubstr("Trying again in 15s.")));
    modelsFail = false;
    newLogLines();
    shell->perform(StatusMenu::Action::retryDownloads);
    desktop.advance(0);
    auto log = newLogLines();
    EXPECT_THAT(log, Contains("menu: try download again ()"));
    EXPECT_THAT(log, Contains("speech model ready (Parakeet v3) in 0.0s"));  // the failed load started again
}

TEST_F(ApplicationShellTest, ASecondStartHandsItsLinkOverAndABareOneOpensSettings) {
    launch();
    newLogLines();
    foundation::MemoryInstanceChannel second(registry, 5151);
    auto otherDesktop = desktopFor(second);
    EXPECT_EQ(runApplication({"quendra", "quendra://toggle"}, otherDesktop), 0);
    EXPECT_THAT(newLogLines(), Contains("link: toggle"));
    foundation::MemoryInstanceChannel third(registry, 5152);
    SettingsView::setOpener(nullptr);
    EXPECT_EQ(runApplication({"quendra"}, desktopFor(third)), 0);
    EXPECT_TRUE(SettingsView::wasOpened());
    EXPECT_EQ(SettingsView::lastRequested(), std::nullopt);
}

TEST_F(ApplicationShellTest, DecliningAtLoginEndsBeforeTheTrimAndTheRoute) {
    startWanted = false;
    launch({"quendra", "--ask"});
    EXPECT_TRUE(desktop.application().isTerminated());
    EXPECT_THAT(lines("launch route"), ::testing::IsEmpty());
    EXPECT_TRUE(desktop.statusBar().items().empty());
}

TEST_F(ApplicationShellTest, WhatsNewWaitsThreeSecondsAfterAnUpdate) {
    version = "1.0.5";
    settings->onboarded.set(true);
    store.set(DefaultsValue(true), "onboarded");
    store.set(DefaultsValue("1.0.4"), "lastSeenVersion");
    launch();
    desktop.advance(2.9);
    EXPECT_TRUE(whatsNew.empty());
    desktop.advance(0.1);
    EXPECT_THAT(lines("what's new shown"), ElementsAre("what's new shown (updated from 1.0.4)"));
    EXPECT_THAT(whatsNew, ElementsAre("1.0.4"));
    EXPECT_EQ(store.string("lastSeenVersion"), "1.0.5");
}

// While a dictation runs it tries again every 10 s, 30 times at most.
TEST_F(ApplicationShellTest, WhatsNewWaitsForTheDictationToEndThenGivesUp) {
    version = "1.0.5";
    store.set(DefaultsValue(true), "onboarded");
    store.set(DefaultsValue("1.0.4"), "lastSeenVersion");
    // The session says whether it is busy at each change of its state: the model's load is the
    // last one here, and from then on the flag stands for a dictation under way.
    auto& busy = DictationSession::dictationBusy();
    launch();
    desktop.advance(0);
    busy = true;
    desktop.advance(3 + 10 * 5);
    EXPECT_TRUE(whatsNew.empty());
    busy = false;
    desktop.advance(10);
    EXPECT_THAT(whatsNew, ElementsAre("1.0.4"));

    desktop.application().setDelegate(nullptr);
    shell.reset();
    whatsNew.clear();
    store.set(DefaultsValue("1.0.4"), "lastSeenVersion");
    launch();
    desktop.advance(0);
    busy = true;
    desktop.advance(3 + 10 * 30 + 1);
    busy = false;
    desktop.advance(60);
    EXPECT_TRUE(whatsNew.empty());
}

TEST_F(ApplicationShellTest, ATaskBarQuitWithAWindowOpenClosesItAndSaysSoOnce) {
    launch();
    desktop.application().setScreens({{"main", "Screen", {{0, 0}, {1512, 982}}, {{0, 0}, {1512, 950}}}});
    desktop.application().openWindow({0, "Settings", true, true, false, false, true, {{200, 200}, {700, 500}}});
    desktop.advance(0);
    EXPECT_EQ(desktop.application().activationPolicy(), appkit::ActivationPolicy::regular);
    desktop.panels().scriptAnswer(0);
    EXPECT_FALSE(desktop.application().terminate(appkit::QuitEvent{"org.kde.plasmashell", std::nullopt}));
    desktop.advance(0);
    EXPECT_TRUE(desktop.application().windows().empty());
    ASSERT_EQ(desktop.panels().alertsShown().size(), 1u);
    EXPECT_EQ(desktop.panels().alertsShown()[0].messageText, "Quendra is still running");
    desktop.advance(0);
    EXPECT_EQ(desktop.application().activationPolicy(), appkit::ActivationPolicy::accessory);
    EXPECT_TRUE(desktop.application().terminate(appkit::QuitEvent{"org.kde.plasmashell", std::nullopt}));
}

TEST_F(ApplicationShellTest, TheHistoryAndTranscribeRowsOpenTheirWindowsUntilTheShellEnds) {
    offscreenQtApplication();
    settings->onboarded.set(true);
    launch();
    ASSERT_EQ(HistoryWindow::window(), nullptr);
    shell->perform(StatusMenu::Action::history);
    QWidget* history = HistoryWindow::window();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(history->windowTitle(), "Dictation History");
    // Its frame is kept under its own name in the application's defaults.
    history->setGeometry(40, 50, 620, 480);
    QApplication::processEvents();
    EXPECT_EQ(store.string("QuendraHistory"), SavedWindowFrame::encode(history->geometry()));

    shell->perform(StatusMenu::Action::transcribe);
    QWidget* transcribe = TranscribeWindow::window();
    ASSERT_NE(transcribe, nullptr);
    EXPECT_TRUE(transcribe->isVisible());
    EXPECT_EQ(transcribe->windowTitle(), "Transcribe a File");

    desktop.application().setDelegate(nullptr);
    shell.reset();
    EXPECT_EQ(HistoryWindow::window(), nullptr);
    EXPECT_EQ(TranscribeWindow::window(), nullptr);
}

}  // namespace
}  // namespace quendra::testing

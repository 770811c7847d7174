// The tray application launched whole on the in-memory desktop: its instance check, its launch
// sequence's lines, the status menu it shows, its menu actions, quit and reopen.
#include "Sources/Quendra/Shell/ApplicationShell.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>

#include "Platform/AppKit/UserNotifications.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"
#include "Sources/Quendra/PermissionGuide/GuidePanelView.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/SetupWindow/SetupContent.hpp"
#include "Sources/Quendra/SetupWindow/SetupPreview.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Menu.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Platform/Foundation/SingleInstance.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/History/HistoryWindow.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/SettingsWindow/AgentInstructions.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacyPage.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
#include "Sources/Quendra/Speed/YourSpeedPane.hpp"
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "tools/testhub/TestHub.hpp"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using velomir::AsrModelVersion;
using velomir::testing::Slot;

// The in-memory desktop's clock and main loop, the speech model's load on a thread of its own, so
// that the main loop runs on while the model downloads.
class ModelLoadOnItsThread final : public foundation::Dispatcher {
public:
    explicit ModelLoadOnItsThread(foundation::Dispatcher& desktop) : desktop_(desktop) {}
    foundation::Clock& clock() override { return desktop_.clock(); }
    foundation::MainLoop& mainLoop() override { return desktop_.mainLoop(); }
    std::shared_ptr<foundation::Executor> makeSerialQueue(std::string label) override {
        if (label == "Quendra.speech-model") return std::make_shared<foundation::SerialQueue>(label);
        return desktop_.makeSerialQueue(std::move(label));
    }

private:
    foundation::Dispatcher& desktop_;
};

class ApplicationShellTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        offscreenQtApplication();  // the recording bar draws off screen
        settings->speechModel.set(AsrModelVersion::v3);  // no background upgrade unless a test wants it
        auto& dispatcher = desktop.dispatcher();
        reader = std::make_unique<Speaker>(Speaker::Services{
            dispatcher.mainLoop(), dispatcher.clock(), dispatcher.makeSerialQueue("Quendra.naturalVoice"),
            desktop.audioOutput(), desktop.systemVoice(), desktop.languages(), *settings, voices, {}});
        // The reading voice never comes from the network here: a test says how its download goes.
        ReadingVoice::Services voiceServices{dispatcher, *settings, voices};
        voiceServices.download = [this](const NaturalVoice::Pack& pack, const std::function<void(double)>& progress) {
            if (!downloadVoice) throw std::runtime_error("offline");
            downloadVoice(pack, progress);
        };
        readingVoice = std::make_unique<ReadingVoice>(std::move(voiceServices));
    }
    ApplicationDesktop desktopFor(foundation::InstanceChannel& channel) {
        ApplicationDesktop made{desktop.application(), desktop.statusBar(), desktop.panels(), desktop.workspace(),
                desktop.accessibility(), desktop.keyboard(), desktop.pasteboards().general(), hardware(),
                desktop.audioOutput(), downloadModels ? static_cast<foundation::Dispatcher&>(threadedLoad) : desktop.dispatcher(), desktop.processInfo(), desktop.notifications(), channel, processes,
                desktop.languages(), *settings, store, version,
                [this](AsrModelVersion version) {
                    if (modelsFail) throw std::runtime_error("Couldn't download the speech model");
                    return velomir::testing::makeScriptedModelSet(home.root() / "set", version);
                },
                [](const std::filesystem::path&) { return false; }, [this] { return startWanted; },
                [this](bool tips) {
                    onboarding.push_back(tips ? "tips" : "setup");
                    if (!openSetupWindow) return;
                    settings->setupOpen.set(true);
                    desktop.application().openWindow(
                        {0, "Quendra Setup", true, true, false, false, true, {{300, 200}, {640, 560}}});
                },
                [this](const std::optional<std::string>& from) { whatsNew.push_back(from.value_or("-")); }};
        if (downloadModels) {
            made.models = {};
            made.downloadModels = downloadModels;
        }
        made.sleep = [this](double seconds) { desktop.dispatcher().manualClock().advance(seconds); };
        made.reader = reader.get();
        made.readingVoice = readingVoice.get();
        made.partsReady = partsReady;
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
    // Chooses the tray menu's item of that title as a click on it does; false when there is none.
    bool chooseMenuItem(const std::string& title) {
        auto items = desktop.statusBar().items();
        if (items.empty() || !items.back()->menu()) return false;
        for (const auto& item : items.back()->menu()->items())
            if (item->title == title && !item->hidden && item->action) {
                item->action();
                return true;
            }
        return false;
    }
    std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> found;
        for (auto& line : newLogLines())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    foundation::MemoryProcessTable processes;
    NaturalVoice voices{desktop.dispatcher()};
    std::unique_ptr<Speaker> reader;  // on the desktop's sound output and system voice
    std::unique_ptr<ReadingVoice> readingVoice;
    ReadingVoice::Download downloadVoice;  // none: the download fails
    std::shared_ptr<foundation::MemoryInstanceRegistry> registry = foundation::MemoryInstanceRegistry::make();
    std::unique_ptr<foundation::MemoryInstanceChannel> channel;
    std::unique_ptr<ApplicationShell> shell;
    std::function<void(const ShellParts&)> partsReady;
    // The Settings pages get the in-memory desktop's services and the shell's parts once the
    // launch made them.
    void configureSettingsPagesAtLaunch(SettingsHighlight& highlight, History& history) {
        const SettingsPages::Services desktopServices{.settings = settings.get(),
                                                      .defaults = &store,
                                                      .dispatcher = &desktop.dispatcher(),
                                                      .highlight = &highlight,
                                                      .history = &history,
                                                      .hardware = &hardware(),
                                                      .accessibility = &desktop.accessibility(),
                                                      .workspace = &desktop.workspace(),
                                                      .pasteboard = &desktop.pasteboards().general(),
                                                      .applicationCenter = &desktop.application().notificationCenter(),
                                                      .keyboard = &desktop.keyboard(),
                                                      .panels = &desktop.panels()};
        partsReady = [desktopServices](const ShellParts& parts) {
            SettingsPages::configure(SettingsPages::adding(desktopServices, parts));
        };
    }
    void TearDown() override {
        desktop.application().setDelegate(nullptr);
        shell.reset();
        CaptureFixture::TearDown();
    }
    // Right Alt pressed or let go, as the desktop reports it.
    void rightOption(bool down) {
        appkit::Event event;
        event.type = appkit::EventType::flagsChanged;
        event.keyCode = 61;
        event.modifierFlags = down ? 0x80000 | 0x40 : 0;
        desktop.keyboard().simulate(event);
        desktop.advance(0);
    }
    std::string version = "1.0.6";
    // The speech model's download, its progress shown and its load on a thread (none: the scripted
    // set at once).
    std::function<velomir::AsrModels(AsrModelVersion, const ModelDownloadObserver&)> downloadModels;
    ModelLoadOnItsThread threadedLoad{desktop.dispatcher()};
    bool modelsFail = false;
    bool startWanted = true;
    bool openSetupWindow = false;  // the setup hook opens a window as the setup does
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
    // With the wake word off no row of the menu is blank (a screen reader would say an empty item).
    settings->listenTest.set(false);
    shell->updateMenu();
    EXPECT_THAT(menuTitles(), Not(Contains("")));
}

// Without accessibility the launch says once what is skipped; the menu asks for it only when
// something the user chose reads other apps' fields (Read Aloud, website profiles).
TEST_F(ApplicationShellTest, WithoutAccessibilityTheMenuAsksForItOnlyWhereAChoiceNeedsIt) {
    settings->onboarded.set(true);
    desktop.accessibility().setTrusted(false);
    launch();
    desktop.advance(0);
    EXPECT_THAT(lines("accessibility: "),
                ElementsAre("accessibility: not available; typing goes on without it, while reading the field, the "
                            "focus and browser checks and learning from corrections are skipped"));
    EXPECT_THAT(menuTitles(), Not(Contains("Allow Accessibility\u2026")));
    settings->readAloud.set(true);
    shell->updateMenu();
    EXPECT_THAT(menuTitles(), Contains("Allow Accessibility\u2026"));
}

// A start that found the session's accessibility off and switched it on says, in the log and in
// the desktop's notices, that the apps open before (Qt's) take part only once restarted; a start
// that found it on says nothing of it.
TEST_F(ApplicationShellTest, AStartThatSwitchedAccessibilityOnTellsTheUserToRestartTheAppsOpenBefore) {
    struct Notices final : appkit::UserNotifications {
        std::vector<appkit::UserNotification> posted;
        void post(const appkit::UserNotification& notice, Answered) override { posted.push_back(notice); }
        void onButton(std::function<void(uint32_t, size_t)>) override {}
    };
    for (const bool switchedOn : {true, false}) {
        SCOPED_TRACE(switchedOn);
        Notices notices;
        desktop.accessibility().setSwitchedOnBySelf(switchedOn);
        settings->onboarded.set(true);
        channel = std::make_unique<foundation::MemoryInstanceChannel>(registry, desktop::MemoryDesktop::ownPid);
        ApplicationDesktop made = desktopFor(*channel);
        made.desktopNotices = &notices;
        auto started = startApplication({"quendra"}, made);
        ASSERT_TRUE(started.shell);
        started.shell->applicationDidFinishLaunching();
        desktop.advance(0);
        const auto told = lines("accessibility: it was off in this session and Quendra switched it on; apps that "
                                "were open before (Qt and KDE apps) take part once they are started again");
        EXPECT_EQ(told.size(), switchedOn ? 1u : 0u);
        ASSERT_EQ(notices.posted.size(), switchedOn ? 1u : 0u);
        if (switchedOn) {
            EXPECT_EQ(notices.posted[0].title, "Restart the apps that were open");
        }
        desktop.application().setDelegate(nullptr);
    }
}

// Once the launch made the shell's parts, every Settings page has its services: each of the ten
// shows its main control and none says what it lacks.
TEST_F(ApplicationShellTest, EverySettingsPageShowsItsMainControlWithTheShellsParts) {
    SettingsHighlight highlight{desktop.dispatcher().mainLoop()};
    History history{home.root() / "history", std::nullopt, [](const std::string&) {}, desktop.dispatcher().mainLoop()};
    configureSettingsPagesAtLaunch(highlight, history);
    settings->onboarded.set(true);
    launch();
    desktop.advance(0);
    SettingsView::setOpener(&SettingsPages::open);
    auto has = [](QWidget* page, const char* name) { return page->findChild<QWidget*>(name) != nullptr; };
    auto holds = [](QWidget* page, auto* type) {
        using Page = std::remove_pointer_t<decltype(type)>;
        for (QWidget* child : page->findChildren<QWidget*>())
            if (dynamic_cast<Page*>(child)) return true;
        return false;
    };
    const std::vector<std::pair<SettingsTab, std::function<bool(QWidget*)>>> pages{
        {SettingsTab::general, [&](QWidget* page) { return holds(page, (GeneralSettings*)nullptr); }},
        {SettingsTab::microphone, [&](QWidget* page) { return has(page, "nowBox"); }},
        {SettingsTab::voice, [&](QWidget* page) { return holds(page, (VoiceCommandSettings*)nullptr); }},
        {SettingsTab::apps, [&](QWidget* page) { return has(page, "addApp"); }},
        {SettingsTab::dictionary, [&](QWidget* page) { return has(page, "addWord"); }},
        {SettingsTab::snippets, [&](QWidget* page) { return has(page, "addSnippet"); }},
        {SettingsTab::speed, [&](QWidget* page) { return holds(page, (YourSpeedPane*)nullptr); }},
        {SettingsTab::privacy, [&](QWidget* page) { return holds(page, (PrivacyPage*)nullptr); }},
        {SettingsTab::agents, [&](QWidget* page) { return holds(page, (AgentInstructions*)nullptr); }},
        {SettingsTab::troubleshooting, [&](QWidget* page) {
             for (auto* button : page->findChildren<QPushButton*>())
                 if (button->text() == "Open Log") return true;
             return false;
         }},
    };
    for (const auto& [tab, showsMainControl] : pages) {
        SettingsView::open(tab);
        ASSERT_NE(SettingsPages::window(), nullptr);
        QWidget* page = SettingsPages::window()->page();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->findChild<QWidget*>("unavailableReason"), nullptr) << title(tab);
        EXPECT_TRUE(showsMainControl(page)) << title(tab);
    }
    SettingsView::setOpener({});
    SettingsPages::forget();
}

// The words a person reads in `root` now: the text of every label, button, box title, field
// hint, list item and tooltip of the widgets shown, rich text as read.
std::vector<std::string> shownWords(QWidget& root) {
    std::vector<std::string> texts;
    auto add = [&texts](const QString& text) {
        const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        if (!plain.trimmed().isEmpty()) texts.push_back(plain.toStdString());
    };
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (widget != &root && !widget->isVisibleTo(&root)) continue;
        add(widget->toolTip());
        add(widget->accessibleName());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box->title());
        if (auto* line = qobject_cast<QLineEdit*>(widget)) add(line->placeholderText());
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) add(text->placeholderText());
        if (auto* menu = qobject_cast<QComboBox*>(widget))
            for (int index = 0; index < menu->count(); ++index) add(menu->itemText(index));
    }
    return texts;
}

// Every setup page in each of its states, every permission guide and every Settings page, drawn
// off screen: no label, button, hint or menu item in them uses another platform's words or ways
// (PlatformWords' table).
TEST_F(ApplicationShellTest, EverySetupAndSettingsPageShowsLinuxWordsOnly) {
    std::vector<std::string> flagged;
    auto check = [&flagged](const std::string& where, QWidget& root) {
        for (const auto& text : PlatformWords::textsWithOtherPlatformWords(shownWords(root)))
            flagged.push_back(where + ": " + text);
    };

    PermissionGrants grants{hardware(), desktop.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
    foundation::NotificationCenter center;
    size_t setupStates = 0;
    for (const SetupPreviewEntry& entry : SetupPreviews::entries([] { return std::string("Quenny"); })) {
        OnboardingModel model({*settings, desktop.dispatcher(), hardware(), store, grants, nullptr,
                               desktop.application(), center, loginItem, {}, {}, nullptr},
                              entry.preview.flow, {}, entry.preview);
        SetupContent content(model);
        content.setAttribute(Qt::WA_DontShowOnScreen);
        content.setFixedSize(580, 520);
        content.show();
        check("setup " + entry.name, content);
        ++setupStates;
    }
    ASSERT_GT(setupStates, 0u);

    // Each guide, waiting with its trouble section folded and open and with the settings app's
    // list on either side, and its done notice.
    for (const SystemSettingsPane pane : {SystemSettingsPane::microphone, SystemSettingsPane::accessibility})
        for (const bool listOnRight : {false, true})
            for (const bool troubleOpen : {false, true})
                for (const bool done : {false, true}) {
                    GuideModel model(pane, 26, done ? GuideDone::Step::done({}) : GuideDone::Step::waiting());
                    model.setListOnRight(listOnRight);
                    model.setTroubleOpen(troubleOpen);
                    GuidePanelView guide(model, nullptr, true);
                    guide.setAttribute(Qt::WA_DontShowOnScreen);
                    guide.show();
                    check("the " + paneWord(pane) + " guide" + (done ? " done" : troubleOpen ? " with its troubles" : ""),
                          guide);
                }

    SettingsHighlight highlight{desktop.dispatcher().mainLoop()};
    History history{home.root() / "history", std::nullopt, [](const std::string&) {}, desktop.dispatcher().mainLoop()};
    configureSettingsPagesAtLaunch(highlight, history);
    add(devices::usb, coreaudio::MicrophoneFeed{});
    settings->onboarded.set(true);
    launch();
    desktop.advance(0);
    SettingsView::setOpener(&SettingsPages::open);
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::microphone, SettingsTab::voice, SettingsTab::apps,
                                  SettingsTab::dictionary, SettingsTab::snippets, SettingsTab::speed,
                                  SettingsTab::privacy, SettingsTab::agents, SettingsTab::troubleshooting}) {
        SettingsView::open(tab);
        ASSERT_NE(SettingsPages::window(), nullptr);
        QWidget* page = SettingsPages::window()->page();
        ASSERT_NE(page, nullptr) << title(tab);
        ASSERT_FALSE(shownWords(*page).empty()) << title(tab);
        check("Settings " + std::string(title(tab)), *page);
    }
    SettingsView::setOpener({});
    SettingsPages::forget();
    EXPECT_THAT(flagged, ::testing::IsEmpty());
}

// A new user's first start without a mirror: the speech model is made from its maker's checkpoint,
// which the hub serves slowly (the download and the making as the public hub's road runs them, a
// small checkpoint; the set that answers is the scripted one). The setup window's model page and
// its status line under the other pages follow the bytes of the total with their rate, in the
// tray menu's words and figures, then name the making of the set as a step of its own.
TEST_F(ApplicationShellTest, SetupFollowsTheCheckpointsDownloadAndItsMakingInTheTrayMenusWords) {
    const auto served = home.root() / "hub";
    velomir::testing::writeTinyParakeetCheckpoint(served / "nvidia" / "parakeet-tdt-0.6b-v3");
    const auto weights = served / "nvidia" / "parakeet-tdt-0.6b-v3" / velomir::ParakeetCheckpoint::weightsFile;
    const size_t weightBytes = std::filesystem::file_size(weights);
    testhub::TestHub hub(served);
    hub.setLfsThreshold(1024);
    // About three seconds of weights, in thirty pieces.
    hub.script("/nvidia/parakeet-tdt-0.6b-v3/resolve/main/model.safetensors",
               {testhub::Fault::trickle(weightBytes / 30 + 1, 0.1)});
    // The small set is made in a moment: its making waits at its first report until the window
    // has shown it (ten seconds at most), as a real one's half minute would.
    std::mutex makingLock;
    std::condition_variable makingShown;
    bool makingSeen = false;
    downloadModels = [&](AsrModelVersion version, const ModelDownloadObserver& observer) {
        velomir::ModelRegistry::ScopedBaseURL base(hub.baseURL());
        velomir::ParakeetCheckpointSet::ensure(
            velomir::AsrModels::defaultCacheDirectory(version),
            {.precision = velomir::ParakeetEncoderPrecision::int8,
             .progress =
                 [&](const velomir::DownloadProgress& progress) {
                     observer("speech model (Parakeet v3)", progress);
                     if (progress.phase.kind() != velomir::DownloadPhase::Kind::compiling) return;
                     std::unique_lock lock(makingLock);
                     makingShown.wait_for(lock, std::chrono::seconds(10), [&] { return makingSeen; });
                 },
             .source = {.recognizerSizes = false}});
        return velomir::testing::makeScriptedModelSet(home.root() / "set", version);
    };
    // The first dictation's preparation waits for the model: held until it is ready.
    desktop.dispatcher().holdQueue("Quendra.first-use");
    launch();

    PermissionGrants grants{hardware(), desktop.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
    foundation::NotificationCenter center;
    // The texts of the model page and of the microphone page's status line, drawn now.
    auto setupTexts = [&](SetupPage page) {
        SetupPreview preview;
        preview.page = page;
        preview.modelOnDisk = false;
        OnboardingModel model({*settings, desktop.dispatcher(), hardware(), store, grants, nullptr, desktop.application(),
                               center, loginItem, {}, {}, nullptr},
                              SetupFlow::setup, {}, preview);
        SetupContent content(model);
        content.setAttribute(Qt::WA_DontShowOnScreen);
        content.setFixedSize(580, 520);
        content.show();
        return shownWords(content);
    };
    auto downloadLine = [](const std::vector<std::string>& texts) {
        for (const auto& text : texts)
            if (text.starts_with("Downloading the speech model (") || text.starts_with("Setting up the speech model") ||
                text.starts_with("Loading the speech model"))
                return text;
        return std::string("(none)");
    };
    std::vector<std::string> seen;  // each new line of the model page, in order
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (settings->modelStatus.get().kind == ModelStatus::Kind::loading && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        desktop.advance(0.04);
        const std::string onModelPage = downloadLine(setupTexts(SetupPage::model));
        if (onModelPage == "(none)" || (!seen.empty() && seen.back() == onModelPage)) continue;
        seen.push_back(onModelPage);
        if (onModelPage.starts_with("Setting up")) {
            std::lock_guard lock(makingLock);
            makingSeen = true;
            makingShown.notify_all();
        }
        // Once the bytes are known, the same words under the other pages and in the tray menu. Each
        // is drawn a moment after the model page, when more bytes may have come: a line of bytes is
        // the same as another when it names the same total in the same words.
        if (onModelPage.find("(about ") != std::string::npos) continue;
        const auto sameLine = [&](const std::string& line) {
            const auto ofTotal = onModelPage.find(" of ");
            if (ofTotal == std::string::npos) return line == onModelPage;
            const std::string total = onModelPage.substr(ofTotal, onModelPage.find_first_of(",)", ofTotal) - ofTotal);
            return line.starts_with("Downloading the speech model (") && line.find(total) != std::string::npos;
        };
        EXPECT_TRUE(sameLine(downloadLine(setupTexts(SetupPage::microphone)))) << onModelPage;
        if (onModelPage.find(" of ") != std::string::npos) {
            EXPECT_THAT(menuTitles(), Contains(::testing::Truly(sameLine))) << onModelPage;
        }
    }
    desktop.dispatcher().releaseQueue("Quendra.first-use");
    ASSERT_EQ(settings->modelStatus.get().kind, ModelStatus::Kind::ready) << settings->modelStatus.get().message;
    // The bytes of the hub's total as they grow (before the first, the size of the download), with
    // their rate once a second of them was seen; then the making.
    const auto making = std::find(seen.begin(), seen.end(), "Setting up the speech model from the download\u2026");
    ASSERT_NE(making, seen.end()) << ::testing::PrintToString(seen);
    std::vector<std::string> byteLines(seen.begin(), making);
    std::erase_if(byteLines, [](const std::string& line) { return line.find("(about ") != std::string::npos; });
    ASSERT_GE(byteLines.size(), 2u) << ::testing::PrintToString(seen);
    std::int64_t total = 0;
    for (const char* name : {velomir::ParakeetCheckpoint::configFile, velomir::ParakeetCheckpoint::weightsFile,
                             velomir::ParakeetCheckpoint::tokenizerFile})
        total += std::int64_t(std::filesystem::file_size(served / "nvidia" / "parakeet-tdt-0.6b-v3" / name));
    const std::string ofTotal = " of " + foundation::formatByteCountDecimal(std::uint64_t(total));
    for (const auto& line : byteLines) EXPECT_THAT(line, HasSubstr(ofTotal)) << ::testing::PrintToString(seen);
    EXPECT_THAT(byteLines, Contains(::testing::ContainsRegex("B/s\\)")));
}

// Waking from sleep warms the recorder again and starts the wake listener afresh.
TEST_F(ApplicationShellTest, AfterASleepTheMicrophoneIsWarmedAndTheListenerStartsAgain) {
    add(devices::builtIn, coreaudio::MicrophoneFeed{});
    hardware().setDefaultInput(devices::builtIn.uid);
    settings->onboarded.set(true);
    settings->listenTest.set(true);
    launch();
    desktop.advance(0);
    newLogLines();
    desktop.workspace().wake();
    desktop.advance(0);
    auto log = newLogLines();
    EXPECT_THAT(log, Contains(::testing::StartsWith("mic warm-up ")));
    EXPECT_THAT(log, Contains(::testing::StartsWith("listen test: started")));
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

// Read Aloud on with its voice gone: the check waits for the speech model to be ready.
TEST_F(ApplicationShellTest, TheReadingVoiceIsCheckedOnceTheSpeechModelIsReady) {
    settings->onboarded.set(true);
    settings->readAloud.set(true);
    settings->hasOfferedDownload.set(true);
    NaturalVoice pocket(desktop.dispatcher());
    readingVoice = std::make_unique<ReadingVoice>(ReadingVoice::Services{
        .dispatcher = desktop.dispatcher(), .settings = *settings, .voice = pocket,
        .isInstalled = [](const NaturalVoice::Pack&) { return false; },
        .naturalVoiceAllowed = [] { return true; }});
    modelsFail = true;
    launch();
    desktop.advance(0);
    EXPECT_TRUE(settings->readAloud.get());
    EXPECT_THAT(lines("reading voice: "), ::testing::IsEmpty());
    modelsFail = false;
    shell->perform(StatusMenu::Action::retryDownloads);
    desktop.advance(0);
    EXPECT_THAT(lines("reading voice: "),
                ElementsAre("reading voice: missing at launch with Read Aloud on; Read Aloud switched off, warning shown"));
    EXPECT_FALSE(settings->readAloud.get());
    shell.reset();
    readingVoice.reset();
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

TEST_F(ApplicationShellTest, AHandedOverStartInvokedBeforeAHandedOverStopIsDropped) {
    launch();
    newLogLines();
    foundation::MemoryInstanceChannel release(registry, 5153), press(registry, 5154);
    ASSERT_TRUE(release.sendToRunningInstance({"quendra", "quendra://stop", "--invoked-at=2000"}));
    ASSERT_TRUE(press.sendToRunningInstance({"quendra", "quendra://start", "--invoked-at=1000"}));
    desktop.advance(0);
    EXPECT_THAT(newLogLines(), Contains("link: start dropped: invoked before the last stop"));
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
    auto& busy = DictationCore::dictationBusy();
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

// The dictation key held over the microphone's words: the monitor reaches the session, which
// records, recognizes with the generated set and pastes into the app in front; the menu's Paste
// Last Dictation pastes the text again.
TEST_F(ApplicationShellTest, TheDictationKeyDictatesIntoTheAppInFront) {
    settings->onboarded.set(true);
    settings->cleanup.set(CleanupLevel::light);
    coreaudio::MicrophoneFeed feed;
    feed.samples = velomir::testing::scriptedSamples(
        32000, {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {15, Slot::fullStop}});
    feed.totalFrames = feed.samples.size();
    add(devices::builtIn, feed);
    hardware().setDefaultInput(devices::builtIn.uid);
    auto notes = desktop.launchApp(730, "org.gnome.Notes", "Notes", desktop::TextField{});
    desktop.workspace().activate(notes.pid);
    launch();
    desktop.advance(0);
    EXPECT_THAT(newLogLines(), Contains("ready for the first dictation in 0.0s (sounds 0 ms, Parakeet v3 ready 0.0s, "
                                        "first run 0 ms)"));
    EXPECT_EQ(shell->dictationState(), DictationState::idle());

    rightOption(true);
    EXPECT_EQ(shell->dictationState(), DictationState::recording(false));
    desktop.advance(2);
    rightOption(false);
    desktop.advance(3);
    EXPECT_EQ(desktop.field(notes.field).value, "Hello world.");
    EXPECT_EQ(shell->dictationState(), DictationState::idle());

    shell->perform(StatusMenu::Action::pasteLast);
    desktop.advance(3);
    EXPECT_EQ(desktop.field(notes.field).value, "Hello world. Hello world.");  // spaced as a dictation is
}

// The setup's notices: a text goes on the bar while the dictation is idle and the bar is on;
// the granted access starts the key monitor again.
TEST_F(ApplicationShellTest, TheSetupsNoticesReachTheBarAndTheKeyMonitor) {
    settings->onboarded.set(true);
    launch();
    desktop.advance(0);
    settings->showOverlay.set(false);
    desktop.notifications().post(showNoticeNotification, {{noticeTextKey, std::string("Setup finished.")}});
    desktop.advance(0);
    EXPECT_FALSE(shell->recordingBar().showsNotice());
    settings->showOverlay.set(true);
    desktop.notifications().post(showNoticeNotification, {{noticeTextKey, 42}});  // no text: nothing
    desktop.advance(0);
    EXPECT_FALSE(shell->recordingBar().isVisible());
    desktop.notifications().post(showNoticeNotification, {{noticeTextKey, std::string("Setup finished.")}});
    desktop.advance(0);
    EXPECT_TRUE(shell->recordingBar().showsNotice());

    newLogLines();
    desktop.notifications().post(accessibilityGrantedNotification);
    desktop.advance(0);
    EXPECT_THAT(newLogLines(), Contains("accessibility switched on: hotkey listener restarted"));
    rightOption(true);  // the monitor made again still hears the key
    EXPECT_EQ(shell->dictationState(), DictationState::recording(false));
}

// A first run: the setup window is open (a window of the application, so it is in the task
// bar), and the tray's Quit ends the run all the same.
TEST_F(ApplicationShellTest, TheTraysQuitEndsAFirstRunWithTheSetupWindowOpen) {
    openSetupWindow = true;
    launch();
    desktop.advance(0);
    ASSERT_EQ(desktop.application().windows().size(), 1u);
    EXPECT_EQ(desktop.application().activationPolicy(), appkit::ActivationPolicy::regular);
    newLogLines();
    ASSERT_TRUE(chooseMenuItem("Quit Quendra"));
    desktop.advance(0);
    EXPECT_TRUE(desktop.application().isTerminated());
    EXPECT_THAT(newLogLines(), Contains("quit"));
}

// The bar switched off in Settings during a recording goes at once; the recording goes on.
TEST_F(ApplicationShellTest, SwitchingTheBarOffHidesItDuringARecording) {
    settings->onboarded.set(true);
    add(devices::builtIn);
    hardware().setDefaultInput(devices::builtIn.uid);
    launch();
    desktop.advance(0);
    rightOption(true);
    desktop.advance(0.5);
    ASSERT_TRUE(shell->recordingBar().isVisible());
    settings->showOverlay.set(false);
    desktop.advance(0.2);  // its fade
    EXPECT_FALSE(shell->recordingBar().isVisible());
    EXPECT_EQ(shell->dictationState(), DictationState::recording(false));
}

// The word notice board's hooks: a notice shows on the idle bar; it waits while a dictation
// records, and with the bar switched off it is not shown.
TEST_F(ApplicationShellTest, AWordNoticeShowsOnlyOnAQuietSwitchedOnBar) {
    struct Row {
        const char* when;
        bool recording, barOn, shown;
    };
    for (const Row& row : {Row{"idle", false, true, true}, Row{"recording", true, true, false},
                           Row{"bar off", false, false, false}}) {
        SCOPED_TRACE(row.when);
        settings->onboarded.set(true);
        settings->showOverlay.set(row.barOn);
        DictionaryEntry entry;
        entry.term = "ZetaForm";
        entry.soundsLike = "zeta form";
        entry.autoAdded = true;
        settings->dictionary = std::vector<DictionaryEntry>{entry};
        launch();
        desktop.advance(0);
        if (row.recording) rightOption(true);
        newLogLines();
        shell->wordNotices().queue({{"ZetaForm", "zeta form", desktop.dispatcher().clock().now()}});
        shell->wordNotices().scheduleLook(1, 0);
        desktop.advance(0);
        EXPECT_EQ(lines("word notice: ").size(), row.shown ? 1u : 0u);
        EXPECT_EQ(shell->recordingBar().isVisible(), row.shown || row.recording);
        if (row.recording) rightOption(false);
        desktop.advance(5);
        desktop.application().setDelegate(nullptr);
        shell.reset();
    }
}

TEST_F(ApplicationShellTest, TheMenusListeningRowSwitchesWakeListening) {
    settings->onboarded.set(true);
    settings->listenTest.set(false);
    launch();
    desktop.advance(0);
    shell->perform(StatusMenu::Action::toggleWake);
    EXPECT_TRUE(settings->listenTest.get());
    shell->perform(StatusMenu::Action::toggleWake);
    EXPECT_FALSE(settings->listenTest.get());
}

// Read Aloud from the tray's menu: "Hello there" selected in Notes is read by the system voice
// with the menu's note naming the dictation key; chosen again, the read stops; the dictation key
// stops a read too; with no app in front there is nothing to read.
TEST_F(ApplicationShellTest, TheMenusReadAloudItemReadsTheSelectionAndStopsTheRead) {
    settings->onboarded.set(true);
    settings->readAloud.set(true);
    settings->appleVoiceUntilDownload.set(true);  // the system voice reads until the natural one is here
    desktop::TextField selected;
    selected.role = "AXTextArea";
    selected.value = "Hello there";
    selected.selectionLength = selected.value.size();
    auto notes = desktop.launchApp(730, "org.gnome.Notes", "Notes", selected);
    desktop.workspace().activate(notes.pid);
    launch();
    desktop.advance(0);
    newLogLines();
    ASSERT_TRUE(chooseMenuItem("Read Aloud"));
    desktop.advance(0);
    EXPECT_THAT(lines("read aloud: "), Contains("read aloud: 11 chars from selection"));
    EXPECT_THAT(menuTitles(), Contains("Reading aloud: press Right Alt or Esc to stop"));
    EXPECT_THAT(menuTitles(), Contains("Stop Reading"));
    ASSERT_TRUE(chooseMenuItem("Stop Reading"));
    EXPECT_THAT(lines("read aloud: "), ElementsAre("read aloud: stopped (menu)"));
    desktop.advance(1);
    EXPECT_THAT(menuTitles(), Contains("Read Aloud"));
    EXPECT_THAT(menuTitles(), Not(Contains(HasSubstr("Reading aloud"))));

    ASSERT_TRUE(chooseMenuItem("Read Aloud"));
    desktop.advance(0.2);
    ASSERT_TRUE(reader->isReading());
    rightOption(true);  // the dictation key stops the read and records nothing
    rightOption(false);
    EXPECT_THAT(lines("read aloud: stopped"), ElementsAre("read aloud: stopped (hotkey)"));
    EXPECT_EQ(shell->dictationState(), DictationState::idle());

    desktop.model().quit(notes.pid);
    desktop.advance(1);
    newLogLines();
    ASSERT_TRUE(chooseMenuItem("Read Aloud"));
    desktop.advance(0);
    EXPECT_THAT(lines("read aloud: "), ElementsAre("read aloud: nothing to read (no front app)"));
    EXPECT_FALSE(reader->isReading());
}

// The one-time send-phrase offer is not asked while a dictation records: it is tried again
// every 10 s and asked once the dictation is over.
TEST_F(ApplicationShellTest, TheSendPhraseOfferWaitsForTheDictationToEnd) {
    settings->onboarded.set(true);
    store.set(DefaultsValue(true), "onboarded");
    store.set(DefaultsValue(version), "lastSeenVersion");
    store.set(DefaultsValue("send it"), "sendPhrase");
    add(devices::builtIn);
    hardware().setDefaultInput(devices::builtIn.uid);
    launch();
    desktop.advance(0);
    rightOption(true);
    desktop.advance(5 + 10 * 2);
    EXPECT_TRUE(desktop.panels().alertsShown().empty());
    desktop.panels().scriptAnswer(1);  // keep "send it"
    rightOption(false);
    desktop.advance(10);
    ASSERT_EQ(desktop.panels().alertsShown().size(), 1u);
    EXPECT_THAT(desktop.panels().alertsShown()[0].messageText, HasSubstr(" send\u201d to send."));
}

}  // namespace
}  // namespace quendra::testing

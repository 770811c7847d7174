/*
 * Builds the application's parts and takes them through launch. The constructor creates the parts
 * in order of dependency and connects the speech model's callbacks to the menu, the dictation and
 * the shared transcriber; applicationDidFinishLaunching then adds the status item, decides what to
 * show first, starts the dictation session and the hotkey, and loads the model near the end.
 * Download progress, microphone routing and settings changes all lead to updateMenu, which works
 * from a fresh snapshot. Many callbacks hold a plain this, so the shell has to outlive whatever
 * may still call them.
 */
#include "Sources/Quendra/Shell/ApplicationShell.hpp"
#include "Sources/Quendra/Shell/ApplicationShellParts.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Menu.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/StatusItem.hpp"
#include "Platform/AppKit/UserNotifications.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/SingleInstance.hpp"
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/DockPolicy.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Commands/SendPhraseOffer.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Help/LiveSettingsLog.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Menu/StatusMenuFill.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/FeatureWindows.hpp"
#include "Sources/Quendra/Shell/InstallLocation.hpp"
#include "Sources/Quendra/Shell/LaunchRoute.hpp"
#include "Sources/Quendra/Shell/ShellMenus.hpp"
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Transcription/ModelCompare.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/TranscriptionJob.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"
#include "Sources/Quendra/Basics/PageOpening.hpp"

namespace quendra {

using velomir::AsrModelVersion;

// The model's callbacks use parts_->delegate, which is created only further down. That works
// because load is first called in applicationDidFinishLaunching, long after the constructor is
// done; starting the model here would reach a null delegate.
ApplicationShell::ApplicationShell(ApplicationDesktop desktop) : d_(std::move(desktop)), parts_(std::make_unique<Parts>()) {
    PageOpening::install(&d_.panels, &d_.pasteboard);
    parts_->router = std::make_unique<MicRouter>(d_.hardware, d_.settings, d_.dispatcher.mainLoop());
    parts_->downloadLine = std::make_unique<SpeechModelDownloadLine>(d_.dispatcher.mainLoop(), d_.dispatcher.clock(),
                                                                     [this] { modelDownloadMoved(); });
    // The desktop's loader (a test's), else the model sources with the download's progress seen.
    const Transcriber::ModelLoader loader =
        d_.models ? d_.models
                  : Transcriber::ModelLoader([observer = parts_->downloadLine->observer(),
                                              download = d_.downloadModels](AsrModelVersion version) {
                        // The two overrides differ: d_.models replaces the loader entirely and
                        // gets no observer, while downloadModels replaces only the fetching and
                        // still receives the observer, so the download line keeps moving.
                        return download ? download(version, observer) : loadSpeechModels(version, observer);
                    });
    parts_->model = std::make_unique<SpeechModelLoading>(
        SpeechModelLoading::Services{
            d_.dispatcher, d_.settings,
            [loader](AsrModelVersion version) { return std::make_shared<Transcriber>(version, loader); },
            [this] { return d_.settings.speechModel.get(); },
            [this](AsrModelVersion version) { return modelPlaces().filesPresent(version); },
            [this] { updateMenu(); },
            [this](const std::shared_ptr<Transcriber>& transcriber) {
                // The transcriber is put in place before the dictation core hears that the model
                // is ready, so work that starts on that news finds the new one.
                parts_->transcriber.set(transcriber);
                if (auto* dictation = parts_->delegate->dictation()) dictation->core().setModelReady(true);
                // exchange returns the old flag, so the voice is reconciled the first time a model
                // becomes ready and not again after a later load. Without a reading voice the flag
                // is not touched.
                if (d_.readingVoice && !std::exchange(parts_->readingVoiceReconciled, true))
                    d_.readingVoice->reconcileAtLaunch();
            },
            [this](const std::shared_ptr<Transcriber>& transcriber) { parts_->transcriber.set(transcriber); },
            [this] {
                // A prepared model is switched in only while dictation is at rest, so a recording
                // or transcription under way keeps the model it began with.
                if (parts_->delegate->state().isAtRest()) switchToPreparedModel();
            },
            [] { return ModelSources::shared().mirrorGiven(); }},
        std::make_shared<Transcriber>(chosenSpeechModel(modelPlaces()), loader));
    // Gives the shared holder a transcriber from the start, ahead of the dictation parts, instead
    // of leaving it empty until a load finishes.
    parts_->transcriber.set(parts_->model->transcriber());
    makeDictationParts();
    // Links reach the link commands; the dictation they start joins once the session exists.
    parts_->delegate = std::make_unique<AppDelegate>(d_.settings, d_.dispatcher.mainLoop(), d_.languages);
    // The delegate fills two of the router's roles and is passed by dereferencing, so it has to
    // exist before this line.
    parts_->links = std::make_unique<LinkRouter>(
        LinkRouter::Desktop{d_.workspace, d_.application, d_.processes, d_.dispatcher.clock(), d_.dispatcher.mainLoop(),
                            d_.process.processIdentifier(), [] { return false; }},
        d_.settings, *parts_->delegate, *parts_->delegate);
}

// Takes back what was registered outside the shell: the panels and pasteboard given to
// PageOpening, and hooks that would otherwise outlive it. runApplication releases the shell
// without destroying it, so this runs only for an owner that lets the shell go.
ApplicationShell::~ApplicationShell() {
    receiveAppFileNotices(nullptr);
    FeatureWindows::forget();
    SettingsView::setOpener(nullptr);
    PageOpening::install(nullptr, nullptr);
}

// Progress is written only while the status is still loading, so a late report cannot put download
// figures on a status that has already moved on. The menu is refreshed in either case.
void ApplicationShell::modelDownloadMoved() {
    ModelStatus status = d_.settings.modelStatus.get();
    if (status.kind == ModelStatus::Kind::loading) {
        status.download = parts_->downloadLine->download();
        d_.settings.modelStatus.set(status);
    }
    updateMenu();
}

// Worked out anew at each call, so a changed model choice counts from the next call on.
SpeechModel::Places ApplicationShell::modelPlaces() const {
    return SpeechModel::Places::standard(d_.defaults, d_.settings.speechModel.get());
}

const std::shared_ptr<appkit::Menu>& ApplicationShell::statusMenu() const { return parts_->menu; }

// Runs the launch in a fixed order. It can end early at two points, the login question and the
// install location check; after either, no microphone routing, dictation session, hotkey or model
// load is started.
void ApplicationShell::applicationDidFinishLaunching() {
    auto& loop = d_.dispatcher.mainLoop();
    // 1. Asked at login whether to start: a no ends the run before anything else happens.
    if (std::find(arguments_.begin(), arguments_.end(), "--ask") != arguments_.end() && d_.askAtLogin &&
        !d_.askAtLogin()) {
        // The return is needed as well: without it the menu, the status item and the session would
        // still be built for a run that is ending.
        d_.application.terminate();
        return;
    }
    trimLogAtLaunch();
    d_.application.setMainMenu(makeMainMenu(d_.application));
    parts_->dock = std::make_unique<DockWatcher>(d_.application, d_.panels, d_.defaults, loop);
    parts_->dock->start();
    FeatureWindows::configure({History::shared(), d_.settings, d_.defaults, d_.pasteboard, d_.panels, loop,
                               TranscriptionJob::shared(), [this] {
                                   if (d_.openOnboarding) d_.openOnboarding(true);
                               }});

    // The status item with its menu, rebuilt from a snapshot before it shows.
    parts_->item = d_.statusBar.makeStatusItem();
    parts_->item->setImage(*menuBarIcon(MenuBarIconStyle::idle, false));
    parts_->item->setToolTip("Quendra");
    parts_->menuWatch = std::make_shared<StatusMenuWatch>(d_.keyboard, loop, [this] { updateMenu(); },
                                                          [this] { showOptionAlternates(); });
    // The watch is attached before the first fill. It brings the menu up to date through
    // updateMenu and flips the Option rows through showOptionAlternates.
    parts_->menu->setDelegate(parts_->menuWatch);
    parts_->item->setMenu(parts_->menu);
    updateMenu();

    // What this launch shows first.
    const std::string version = d_.version.empty() ? Updater::appVersion() : d_.version;
    const LaunchDecision decision = launchRoute(d_.defaults, version);
    appLog(launchRouteLine(decision, version));
    if (decision.route == LaunchRoute::whatsNew) scheduleWhatsNew(decision.lastSeen, 0);
    // Tried only when the route has nothing to show, so one launch schedules at most one of the
    // two: what's new or this offer.
    if (decision.route == LaunchRoute::nothing && shouldOfferSendPhrase(d_.defaults)) {
        // The first function is the condition for asking: dictation must be idle, which leaves out
        // loading as well as recording, and setup must not be open. The second puts the question.
        parts_->sendPhraseOffer = std::make_unique<SendPhraseOffer>(
            loop,
            [this] { return dictationState() == DictationState::idle() && d_.settings.setupOpen.get() != true; },
            [this] {
                SendPhrasePrompt::ask(d_.panels, d_.defaults, d_.settings, [this] { d_.application.activate(); });
            });
        parts_->sendPhraseOffer->scheduleSendPhraseOffer(0);
    }

    // A true answer ends the launch here. The status item made above stays, as does anything
    // already scheduled.
    if (InstallLocation::checkAtLaunch(
            {d_.application, d_.panels, d_.workspace, d_.process.executablePath(), d_.readOnlyVolume}))
        return;

    connectWordNotices();
    // Set before start, so a change reported while the router starts already reaches the menu.
    parts_->router->onChange = [this](bool, bool) { updateMenu(); };
    parts_->router->start();
    parts_->localModel = std::make_unique<LocalModelLink>(d_.settings);
    startDictationSession();
    if (d_.partsReady) {
        // Read once, after startDictationSession, and kept by both word callbacks; if it is null
        // they do nothing. The dictation, by contrast, is looked up afresh at each toggle.
        Learner::Watcher* learner = parts_->delegate->learner();
        d_.partsReady({*parts_->router, *parts_->notices, *parts_->sounds,
                       [learner](const DictionarySuggestion& word) {
                           if (learner) learner->acceptSuggestion(word);
                       },
                       [learner](const DictionarySuggestion& word) {
                           if (learner) learner->dismissSuggestion(word);
                       },
                       [this] {
                           if (auto* dictation = parts_->delegate->dictation())
                               dictation->refresh().toggleListening(WordNoticeBoard::ListeningSwitch::settings);
                       }});
    }

    const std::string pid = std::to_string(d_.process.processIdentifier());
    if (!d_.accessibility.isProcessTrusted(false))
        appLog("accessibility: not available; typing goes on without it, while reading the field, the focus and "
               "browser checks and learning from corrections are skipped");
    else if (d_.accessibility.switchedOnBySelf())
        tellAccessibilitySwitchedOn();
    // Once setup is done, an undecided microphone is asked about right away and waking is
    // observed. Before that, this branch requests nothing and opens setup instead.
    if (d_.settings.onboarded.get()) {
        const bool trusted = d_.accessibility.isProcessTrusted(true);
        appLog("launched pid=" + pid + " accessibility=" + (trusted ? "true" : "false"));
        observeWake();
        if (d_.hardware.microphoneAuthorization() == coreaudio::AuthorizationStatus::notDetermined)
            d_.hardware.requestMicrophoneAccess([&loop, this](bool granted) {
                // The answer may come long after this method has returned. loop is itself a
                // reference, so the capture refers to the dispatcher's loop and not to a local
                // that is gone.
                loop.post([this, granted] { microphoneAnswered(granted); });
            });
    } else {
        appLog("launched pid=" + pid + ", showing setup");
        if (d_.openOnboarding) d_.openOnboarding(false);
    }

    startHotkey();
    observeNotices();

    // Any settings change may change what the menu says: one rebuild on the next loop turn.
    parts_->settingsWatch = d_.settings.subscribeWillChange(
        [this, &loop] {
            // Merges a burst of changes: if five settings change in one turn, the first posts the
            // rebuild and the other four return here. Posting also matters because the notice
            // comes ahead of the change, so a snapshot taken at once could still read the old
            // value.
            if (std::exchange(parts_->menuUpdatePending, true)) return;
            loop.post([this] {
                // Cleared before the rebuild, so a setting changed during updateMenu schedules
                // another one instead of being swallowed.
                parts_->menuUpdatePending = false;
                updateMenu();
            });
        },
        foundation::Delivery::immediate);
    parts_->settingsLine = std::make_unique<LiveSettingsLog>(loop, [this] {
        return LiveSettings::current(d_.settings, parts_->router.get(), d_.accessibility.isProcessTrusted(false));
    });
    // Set up before the first load, so a retry can be answered as soon as that load fails.
    parts_->retries = answerSpeechModelRetries(d_.notifications, d_.settings, [this] { parts_->model->load(); });
    // No update framework exists here: Check for Updates only brings the application forward.
    parts_->model->load();
    prepareFirstDictation();
}

// Tries after 3 seconds, then every 10 seconds while a dictation is busy. Attempts 0 to 29 may
// schedule another, so attempt 30 is the last, about 3 + 30 × 10 = 303 seconds after the first
// call. If that one finds a dictation busy too, nothing is shown in this run.
void ApplicationShell::scheduleWhatsNew(std::optional<std::string> from, int attempt) {
    parts_->whatsNew = d_.dispatcher.mainLoop().postAfter(attempt == 0 ? 3.0 : 10.0, [this, from, attempt] {
        // Loading or idle: no dictation is recording or being finished.
        if (!DictationCore::dictationBusy().load()) {
            appLog("what's new shown (updated from " + from.value_or("an earlier version") + ")");
            if (d_.showWhatsNew) d_.showWhatsNew(from);
        } else if (attempt <= 29) {
            scheduleWhatsNew(from, attempt + 1);
        }
    });
}

// Called at launch only when accessibility is available and the application itself switched it on.
// The log line is written in any case; the notice needs a desktop that can post one.
void ApplicationShell::tellAccessibilitySwitchedOn() {
    appLog("accessibility: it was off in this session and Quendra switched it on; apps that were open before "
           "(Qt and KDE apps) take part once they are started again, until then their app and field are unknown");
    if (d_.desktopNotices)
        d_.desktopNotices->post({"Restart the apps that were open",
                                 "Quendra switched on the desktop's accessibility, which Qt and KDE apps that were "
                                 "already open take part in only after a restart. Until then, dictation into them "
                                 "goes on, but without knowing the app and the text around the cursor.",
                                 {}});
}

}  // namespace quendra

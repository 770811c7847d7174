// The shell's answers after launch: the status menu's snapshot and rows, what each row does, the
// Option rows, quit and reopen, opened links, and the whole run with its instance check.
#include "Sources/Quendra/Shell/ApplicationShell.hpp"

#include <cstdlib>

#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/Shell/ApplicationShellParts.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/SingleInstance.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/DockPolicy.hpp"
#include "Sources/Quendra/Basics/ProductHosts.hpp"
#include "Sources/Quendra/Basics/ShareableLog.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Dictation/WakeListening.hpp"
#include "Sources/Quendra/Help/SupportPages.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "Sources/Quendra/History/HistoryWindow.hpp"
#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"
#include "Sources/Quendra/Menu/StatusMenuFill.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Menu/StatusMenuSpeed.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/SettingsWindow/AboutPanel.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"
#include "Sources/Quendra/Basics/PageOpening.hpp"

namespace quendra {

// Either read-aloud or at least one site profile is enough. While both are absent, statusMenuState
// reports the application as ready even without accessibility trust.
bool accessibilityWanted(const Settings& settings) {
    return settings.readAloud.get() || !settings.siteProfiles.get().empty();
}

// Gathers live state into a plain value and changes nothing. updateMenu compares this value with
// the last one shown, so anything a row displays has to be part of State; otherwise a change to it
// would not cause a rebuild.
StatusMenu::State ApplicationShell::statusMenuState() const {
    StatusMenu::State state;
    const auto& model = *parts_->model;
    const bool micAllowed = d_.hardware.microphoneAuthorization() == coreaudio::AuthorizationStatus::authorized;
    // The order of these branches is the order of importance, as only one readiness can be shown.
    // A model that is not ready hides a refused microphone, and that in turn hides missing
    // accessibility.
    if (!model.ready()) {
        // The bytes as they arrive; before the first, the size: 2.5 GB of the maker's checkpoint,
        // the product's own set from a mirror.
        const auto places = modelPlaces();
        state.readiness = StatusMenu::Readiness::gettingReady(
            speechModelOnDisk(places) ? "Loading the speech model\u2026"
                                      : parts_->downloadLine->line().value_or(
                                            places.mirrorGiven ? "Downloading the speech model (about 0.6 GB)\u2026"
                                                               : "Downloading the speech model (about 2.5 GB)\u2026"));
    }
    else if (!micAllowed) state.readiness = StatusMenu::Readiness::needsMicrophone();
    else if (accessibilityWanted(d_.settings) && !d_.accessibility.isProcessTrusted(false))
        state.readiness = StatusMenu::Readiness::needsAccessibility();
    else state.readiness = StatusMenu::Readiness::ready();
    // The dictation's note (a read going on, a hands-free hint) before the model's.
    const auto* dictation = parts_->delegate->dictation();
    state.note = dictation && dictation->core().statusNote() ? dictation->core().statusNote()
                                                                       : model.statusNote();
    state.hotkey = d_.settings.hotkey.get();
    // The hint is set only when the keyboard cannot hear keys for the whole session, so that
    // dictation has to be started through the desktop's shortcut or a link. An empty trigger
    // covers both a desktop without shortcut support and one where no shortcut is known.
    if (!d_.keyboard.hearsSessionKeys()) {
        const std::string trigger = d_.desktopShortcut ? d_.desktopShortcut->trigger() : std::string();
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null, hence the empty text passed in its place below.
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        state.startHint = trigger.empty()
                              ? "Dictate with your " + dictationLink(desktop ? desktop : "") + " shortcut (see the README)"
                              : "Hold " + trigger + " to dictate";
    }
    // Idle and loading leave the dictating text unset; loading is already told through the
    // readiness above.
    switch (parts_->delegate->state().value) {
    case DictationState::Case::recording: state.dictating = "Recording\u2026"; break;
    case DictationState::Case::processing: state.dictating = "Transcribing\u2026"; break;
    case DictationState::Case::idle:
    case DictationState::Case::loading: break;
    }
    state.firstDictationDone = d_.settings.firstDictationDone.get();
    state.wakeOn = d_.settings.listenTest.get();
    state.wakePhrase = d_.settings.wakePhrase.get();
    // The voice detector's problem shows only while wake listening is in use.
    auto problems = model.downloadProblems();
    // This erases from a local copy, so the model keeps its own record. The wake line below tests
    // the same copy: a detector problem that stays in it is listed among the problems and
    // suppresses the wake line.
    if (!d_.settings.listenTestActive()) problems.erase(SpeechModelLoading::voiceDetectorProblem);
    for (const auto& [key, text] : problems) state.problems.push_back(text);
    // With the wake word off there is no line: a blank row would be an empty item to a screen reader.
    if (d_.settings.onboarded.get() && !problems.count(SpeechModelLoading::voiceDetectorProblem))
        if (std::string line = MicRouter::wakeStatusLine(
                wakeListening(d_.settings, *parts_->router),
                StatusMenu::quotedWakePhrase(state.wakePhrase, CommandWord::current(d_.defaults)), true);
            !line.empty())
            state.wakeLine = std::move(line);
    state.canCopy = HistoryFile(SideFiles::appFolder()).hasDictations();
    state.readAloudShown = d_.settings.readAloud.get() || d_.settings.readAloudPending.get();
    state.speaking = parts_->reader->isReading();
    StatusMenu::fillSpeedLine(state, SpeedStore::shared().log(), d_.settings.typingSpeeds.get(), d_.settings.trackSpeed.get(),
                              std::chrono::system_clock::now(), speedCalendar());
    return state;
}

// Does nothing until applicationDidFinishLaunching has made the status item, so an earlier
// callback is simply dropped. The launch calls this itself once the item exists.
void ApplicationShell::updateMenu() {
    if (!parts_->item) return;
    // Rebuilt only when what it says changed: a menu open on the desktop keeps its items, so a
    // click on one is never lost to a rebuild.
    auto state = statusMenuState();
    if (state != parts_->shownState) {
        StatusMenu::fill(*parts_->menu, StatusMenu::rows(state), [this](StatusMenu::Action action) {
            perform(action);
        }, d_.application);
        // Moved only after the rows have been made from it, as state must not be read afterwards.
        // This becomes the value the next call compares against.
        parts_->shownState = std::move(state);
    }
    // Runs even when nothing was rebuilt, so the hidden flags match the Option key as it is held
    // now.
    showOptionAlternates();
}

// The Option rows are in the menu all the time and only their hidden flag flips, so pressing the
// key needs no rebuild. Rows are recognised by the action name in representedObject; items without
// one are skipped.
void ApplicationShell::showOptionAlternates() {
    const bool option = (d_.keyboard.modifierFlags() & appkit::ModifierFlag::option) != 0;
    bool changed = false;
    for (const auto& item : parts_->menu->items()) {
        if (item->representedObject.empty()) continue;
        // A row needs flipping when its hidden flag equals option. With Option held, a hidden row
        // gives true == true and is shown; with it released, a visible row gives false == false
        // and is hidden. A row that is already right is left alone and does not set changed.
        for (auto action : {StatusMenu::Action::openLog, StatusMenu::Action::openFullLog, StatusMenu::Action::runSetup})
            if (item->representedObject == StatusMenu::caseName(action) && item->hidden == option) {
                item->hidden = !option;
                changed = true;
            }
    }
    // One notice after the loop covers all flipped rows, and there is none when the key made no
    // difference.
    if (changed) parts_->menu->itemChanged();
}

// Loads the history again at the click instead of relying on canCopy, which was worked out for an
// earlier snapshot. The history may have been emptied since, so the check below is needed even
// though the row was offered.
void ApplicationShell::copyLastDictation() {
    const auto history = HistoryFile(SideFiles::appFolder()).load();
    if (history.items.empty()) return;  // the clipboard keeps what it holds
    d_.pasteboard.setString(history.items.front().text);
}

// Receives the clicks from the rows filled by updateMenu. The hooks in d_ are optional and the
// dictation may not exist yet, so those are tested first, and a row whose target is absent does
// nothing.
void ApplicationShell::perform(StatusMenu::Action action) {
    using StatusMenu::Action;
    switch (action) {
    // Both rows open the same setup; the flag is true for the quick start and false for the full
    // run.
    case Action::quickStart:
    case Action::runSetup:
        if (d_.openOnboarding) d_.openOnboarding(action == Action::quickStart);
        break;
    case Action::allowMicrophone:
        // Only an undecided permission is requested. Once it has been answered either way, the row
        // leads to the microphone page of the guide.
        if (d_.hardware.microphoneAuthorization() == coreaudio::AuthorizationStatus::notDetermined)
            d_.hardware.requestMicrophoneAccess([this](bool granted) {
                // Posted so that microphoneAnswered runs on the main loop, wherever the answer
                // arrives.
                d_.dispatcher.mainLoop().post([this, granted] { microphoneAnswered(granted); });
            });
        else showPermissionGuide(SystemSettingsPane::microphone);
        break;
    case Action::allowAccessibility: showPermissionGuide(SystemSettingsPane::accessibility); break;
    case Action::pasteLast:
        if (auto* dictation = parts_->delegate->dictation()) dictation->release().pasteLast();
        break;
    case Action::copyLast: copyLastDictation(); break;
    case Action::openLog: d_.workspace.open(AppLog::shareableCopy().string()); break;
    case Action::openFullLog: d_.workspace.open(appLogFile().string()); break;
    case Action::toggleWake: parts_->delegate->toggleListening(DictationControl::ListenSource::menu); break;
    case Action::settings: SettingsView::open(std::nullopt); break;
    case Action::troubleshooting: SettingsView::open(SettingsTab::troubleshooting); break;
    case Action::yourSpeed: SettingsView::open(SettingsTab::speed); break;
    case Action::shortcuts:
        if (d_.showShortcuts) d_.showShortcuts();
        break;
    case Action::getHelp: PageOpening::open(d_.workspace, GetHelp::supportPageURL().absoluteString()); break;
    case Action::checkUpdates:
        d_.application.activate();
        if (d_.checkForUpdates) d_.checkForUpdates();
        break;
    case Action::about:
        d_.application.activate();
        d_.panels.showAboutPanel({Updater::appVersion(), Updater::appBuild(), std::string(ProductHosts::website),
                                  "https://" + std::string(ProductHosts::website) + "/", AboutPanel::acknowledgements()});
        break;
    case Action::quit: d_.application.terminate(); break;
    case Action::retryDownloads: parts_->model->retryDownloads([this] { parts_->delegate->retryVoiceDetector(); }); break;
    case Action::history: HistoryWindow::showWindow(); break;
    case Action::transcribe: TranscribeWindow::showWindow(); break;
    case Action::readAloud:
        if (auto* dictation = parts_->delegate->dictation()) dictation->reading().toggleReading();
        break;
    }
}

// DockPolicy decides from three facts: whether the quit came from the Dock, whether it carries a
// reason, and whether the application has the regular activation policy. Its answer either cancels
// the quit and closes the windows, or lets the process end with a line in the log.
appkit::TerminateReply ApplicationShell::applicationShouldTerminate(const std::optional<appkit::QuitEvent>& event) {
    const auto source = DockPolicy::quitSource(event);
    const bool regular = d_.application.activationPolicy() == appkit::ActivationPolicy::regular;
    if (DockPolicy::quitAction(source.fromDock, source.hasReason, regular) == DockPolicy::QuitAction::closeWindows) {
        // Posted so that the windows close after this reply has been returned, not in the middle
        // of the quit request. The pointer is null until launch has made the watcher.
        d_.dispatcher.mainLoop().post([dock = parts_->dock.get()] {
            if (dock) dock->closeWindowsInsteadOfQuit();
        });
        return appkit::TerminateReply::terminateCancel;
    }
    appLog(event && event->reason ? "quit (" + *event->reason + ")" : "quit");
    return appkit::TerminateReply::terminateNow;
}

// Also serves a second bare start of the program, through the handler set in startApplication,
// which ignores the result.
bool ApplicationShell::applicationShouldHandleReopen(bool) {
    SettingsView::open(std::nullopt);
    return false;
}

// Links arriving this way carry no time of invocation, so none is passed on.
void ApplicationShell::applicationOpenURLs(const std::vector<std::string>& urls, std::optional<int32_t> sender) {
    openLinks(urls, sender, std::nullopt);
}

// All three ways in meet here: links opened by the system, links handed over by a second start,
// and a link on this process's own command line. They differ in the sender and in what is known
// about the time of invocation.
void ApplicationShell::openLinks(const std::vector<std::string>& urls, std::optional<int32_t> sender,
                                 std::optional<int64_t> invokedAt) {
    if (parts_->links) parts_->links->handleLinks(urls, sender, invokedAt);
}

// Claims the single instance and wires up the shell, but does not run the loop. A null shell in
// the result means the process should end with the given status.
StartedApplication startApplication(const std::vector<std::string>& arguments, ApplicationDesktop desktop) {
    std::vector<std::string> links;
    // The prefix is 8 characters long and case matters. A shorter argument such as "quendra" is
    // compared at its own length of 7 and does not match. Only the first argument after the
    // program name is considered.
    if (arguments.size() >= 2 && arguments[1].compare(0, 8, "quendra:") == 0) links.push_back(arguments[1]);
    if (!desktop.instance.claim()) {
        // Already running: a link goes to it, a bare start asks it to reopen; --ask stays quiet.
        if (arguments.size() >= 2 && arguments[1] == "--ask") return {};
        const std::string program = arguments.empty() ? std::string("quendra") : arguments[0];
        const bool taken = desktop.instance.sendToRunningInstance(forwardedArguments(program, links.empty() ? "" : links.front()));
        // Failure is reported only for a link that could not be handed over: a link not taken
        // gives 1, while a bare start gives 0 even if nobody answered.
        return {nullptr, taken || links.empty() ? 0 : 1};
    }
    // Taken before desktop is moved into the shell and used after it, so what they refer to has to
    // outlive the desktop value itself.
    auto& application = desktop.application;
    auto& loop = desktop.dispatcher.mainLoop();
    auto& instance = desktop.instance;
    auto shell = std::make_unique<ApplicationShell>(std::move(desktop));
    // Must be set before the run begins, because applicationDidFinishLaunching looks for --ask in
    // them.
    shell->setArguments(arguments);
    application.setDelegate(shell.get());
    // A bare second start forwards an empty link, so the size alone does not tell the two apart;
    // an empty second entry counts as a request to reopen.
    instance.onArguments([shell = shell.get()](const std::vector<std::string>& handed, std::optional<int32_t> sender) {
        if (handed.size() >= 2 && !handed[1].empty())
            shell->openLinks({handed[1]}, sender, forwardedInvokedAt(handed, invocationClockNow()));
        else shell->applicationShouldHandleReopen(false);
    });
    // The loop is not running yet, so the link waits until the application runs. The list is
    // captured by copy because links ends with this function.
    if (!links.empty())
        loop.post([shell = shell.get(), links] { shell->openLinks(links, std::nullopt, processInvokedAt()); });
    // Moving the unique_ptr does not move the shell itself, so the plain pointers given to the
    // delegate and the handlers above stay valid.
    return {std::move(shell), 0};
}

// Blocks in run until the application quits, then saves. When startApplication gave no shell, it
// returns the status without running or saving anything.
int runApplication(const std::vector<std::string>& arguments, ApplicationDesktop desktop) {
    auto& application = desktop.application;
    auto started = startApplication(arguments, std::move(desktop));
    if (!started.shell) return started.status;
    application.run();
    // Detached before the saves, so no further application event reaches the shell once the run is
    // over.
    application.setDelegate(nullptr);
    // A quit (the menu, the session ending, SIGTERM) leaves no change the user made unsaved.
    foundation::UserDefaults::standard().saveBeforeQuit();
    SideFiles::shared().saveBeforeQuit();
    // The shell lives until the process ends: a download under way would otherwise hold the
    // quit until it finished (its queue is joined when the shell goes).
    (void)started.shell.release();
    return 0;
}

}  // namespace quendra

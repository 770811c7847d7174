// The running application's dictation: the session the delegate owns, over the desktop's parts,
// the recording bar, the sounds, the word-notice board, the reader of Read Aloud and the
// delegate's keeper of cancelled recordings, finishing through the delegate's pipeline; the dictation
// key's monitor wired to it (started again once accessibility is granted); the board's three
// hooks; the notices the setup posts for the bar; and the first dictation's preparation.
#include "Sources/Quendra/Shell/ApplicationShell.hpp"
#include "Sources/Quendra/Shell/ApplicationShellParts.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/UserNotifications.hpp"
#include "Platform/AppKit/StatusItem.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Sources/Quendra/Bar/NoticeNotification.hpp"
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/Hotkey/TakenKeys.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/Shell/FirstUse.hpp"
#include "Sources/Quendra/Shell/SpellChecking.hpp"
#include "Sources/Quendra/Shell/WordNoticeViews.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include <chrono>
#include <thread>

namespace quendra {

// Fills parts_ with what the later steps dereference unchecked: startDictationSession needs the
// bar, sounds, notices, reader and dictation parts, and prepareFirstDictation needs the first-use
// queue, so this has to run before them.
void ApplicationShell::makeDictationParts() {
    auto& loop = d_.dispatcher.mainLoop();
    // The fallback blocks the thread that calls it for the given time; a sleep supplied in d_
    // takes its place, for example one that returns at once.
    auto sleep = d_.sleep ? d_.sleep : [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    parts_->dictation = std::make_unique<DictationParts>(DictationDesktop{
        d_.workspace, d_.application, d_.accessibility, d_.keyboard, d_.pasteboard, d_.hardware, d_.dispatcher,
        d_.defaults, d_.process.processIdentifier(), std::move(sleep), [](const std::string& line) { appLog(line); },
        [this] { updateMenu(); }, d_.primarySelection});
    parts_->bar = std::make_unique<Overlay>(Overlay::Environment{
        d_.panels, [this] { return d_.application.screens(); }, loop, d_.dispatcher.clock()});
    parts_->bar->readSettings(d_.settings);
    // Desktop notices are optional: without them the bar's unseenNotice hook stays as it was. The
    // pointer is copied into the hook, so the object behind it must live as long as the bar may
    // call it.
    if (auto* notices = d_.desktopNotices)
        parts_->bar->unseenNotice = [notices](const std::string& message) { notices->post(noticeNotification(message)); };
    parts_->bar->readMicrophone(d_.settings, d_.hardware, d_.defaults);
    parts_->sounds = std::make_unique<SoundPlayback>(d_.dispatcher, d_.audioOutput);
    parts_->notices =
        std::make_unique<BarWordNoticeBoard>(loop, d_.dispatcher.clock(), d_.settings, SideFiles::shared());
    parts_->firstUseQueue = d_.dispatcher.makeSerialQueue("Quendra.first-use");
    // A borrowed pointer, either the reader handed in or the shared one. connectDictation takes a
    // reference to its voice, so it has to be set before the session starts.
    parts_->reader = d_.reader ? d_.reader : &Speaker::shared();
    parts_->readingVoice = std::make_unique<ReadingVoiceLink>(d_.readingVoice ? *d_.readingVoice : ReadingVoice::shared());
}

DictationState ApplicationShell::dictationState() const { return parts_->delegate->state(); }

// The reference is good for as long as parts_ holds this bar, and the bar must already be made;
// the same goes for the board below.
const DictationBar& ApplicationShell::recordingBar() const { return *parts_->bar; }

WordNoticeBoard& ApplicationShell::wordNotices() { return *parts_->notices; }

// Gathers the session's surroundings (ground) and the finishing callbacks, then hands both to the
// delegate, which makes the session and calls connectDictation to fill its hooks. What follows
// startDictation relies on that session, since delegate.dictation() is dereferenced without a
// check.
void ApplicationShell::startDictationSession() {
    auto& delegate = *parts_->delegate;
    auto& bar = *parts_->bar;
    DictationSession::Ground ground{
        *parts_->dictation, d_.settings, *parts_->router,
        {bar, *parts_->sounds, *parts_->notices, *parts_->reader, delegate.cancelKeep(bar, d_.dispatcher)}};
    // The transcriber is fetched at each call, not captured, so a switch of model takes effect at
    // the next recognition. The wake listener uses this function too, and there an exception
    // thrown here becomes "no text". The scores are dropped.
    ground.transcribe = [this](const std::vector<float>& samples) {
        return parts_->transcriber.get()->transcribeScored(samples).first;
    };
    // Filled by position: the run of empty braces leaves those members empty and keeps the two
    // history callbacks after it in their places. A member added to or removed from Services has
    // to be matched here.
    FinishPipeline::Services finishing{
        d_.pasteboard, d_.notifications,
        [this](const std::vector<float>& samples) {
            // Same recognition as ground.transcribe, but here the scores travel on with the text.
            auto [text, scores] = parts_->transcriber.get()->transcribeScored(samples);
            return FinishPipeline::Recognition{text, scores};
        },
        // Read at each recognition: a switch to the newer model shows in the next dictation's lines.
        [this] { return std::string(parts_->transcriber.get()->version() == velomir::AsrModelVersion::ultra ? "ultra" : "v3"); },
        [] { return foundation::SystemProcessInfo::shared().residentBytes(); },
        [](HistoryItem item) { History::shared().append(std::move(item)); },
        {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
        [](const foundation::UUID& id, const std::string& reason) { History::shared().markNotPasted(id, reason); },
        [](HistoryItem item) { History::shared().replaceItem(std::move(item)); }};
    // ground and finishing are moved from here and must not be used below.
    delegate.startDictation(
        std::move(ground), [this](DictationSession& session) { connectDictation(session); }, std::move(finishing),
        knownWords(d_.spellChecker));
    // The model may have become ready before there was a session to tell, so its present state is
    // passed on once here.
    delegate.dictation()->core().setModelReady(parts_->model->ready());
    // Comes before followListening, which clears the menu's problem line through these reports and
    // starts the detector; a load that failed with no reports set would reach the application log
    // but neither the menu nor the bar.
    reportVoiceDetector(delegate);
    delegate.followListening();
    // The bar switched off mid-dictation goes at once; an outcome on it hides itself.
    parts_->barSwitch = d_.settings.showOverlay.subscribe(
        [this](const bool& on) {
            // Switching the bar on needs nothing here. When it is switched off, an outcome is left
            // alone and anything else visible is hidden.
            if (!on && parts_->bar->isVisible() && !parts_->bar->showsOutcome()) parts_->bar->hide();
        },
        foundation::Delivery::immediate);
}

// What the dictation's parts ask of the application: the speech model, the status icon and menu,
// the permission guide, the hotkey's Shift, the history, the language check of a live line and
// the reading voice.
void ApplicationShell::connectDictation(DictationSession& session) {
    // The hooks hold this shell, or references into d_ and parts_, and no copies of the parts, so
    // the session must not call them after the shell is gone. They look things up when called, so
    // later changes such as a new transcriber or hotkey are seen without wiring again.
    auto& core = session.core().hooks;
    core.modelReady = [this] { return parts_->model->ready(); };
    core.languageModelAvailable = [] {
        return foundationmodels::systemLanguageModel().availability() == foundationmodels::Availability::available;
    };
    core.updateMenu = [this] { updateMenu(); };
    core.hearsKeys = [&keyboard = d_.keyboard] { return keyboard.hearsSessionKeys(); };
    // Without a desktop shortcut the hook is left unset, which differs from a hook that returns an
    // empty key.
    if (auto* shortcut = d_.desktopShortcut)
        core.desktopShortcutKey = [shortcut] { return shortcut->trigger(); };
    auto& refresh = session.refresh().hooks;
    // The style arrives as a plain number and is cast to the enum. When no image comes back, the
    // status item keeps the one it has.
    refresh.setStatusIcon = [this](int style, bool listening) {
        if (auto image = menuBarIcon(MenuBarIconStyle(style), listening)) parts_->item->setImage(*image);
    };
    refresh.switchToPreparedModel = [this] { switchToPreparedModel(); };
    refresh.firstUseReady = [this] { return parts_->firstUseReady; };
    auto& press = session.press().hooks;
    press.loadSpeechModel = [this] { parts_->model->load(); };
    press.showMicrophoneGuide = [] { showPermissionGuide(SystemSettingsPane::microphone); };
    auto& release = session.release().hooks;
    // Loads the history file afresh at each call and takes its first item as the newest; an empty
    // history gives no text, not an empty string.
    release.newestHistoryText = []() -> std::optional<std::string> {
        auto history = HistoryFile(SideFiles::appFolder()).load();
        if (history.items.empty()) return std::nullopt;
        return history.items.front().text;
    };
    // The hotkey is made later, in startHotkey; until then Shift counts as not held.
    release.shiftHeld = [this] { return parts_->hotkey && parts_->hotkey->machine.shiftHeld; };
    session.live().hooks.liveLineFits = [&delegate = *parts_->delegate](const std::string& line) {
        return delegate.liveLineFits(line);
    };
    // A long dictation's complete windows are decoded while it is recorded.
    session.live().hooks.recordingStarted = [this] {
        // A recording can begin with no transcriber loaded. The four recording hooks then do
        // nothing, and recordingWanted answers false, so no samples are asked for.
        if (auto transcriber = parts_->transcriber.get()) transcriber->recordingStarted();
    };
    session.live().hooks.recordingWanted = [this](std::size_t samples) {
        auto transcriber = parts_->transcriber.get();
        return transcriber && transcriber->recordingWants(samples);
    };
    session.live().hooks.recordingHeard = [this](std::vector<float> samples) {
        if (auto transcriber = parts_->transcriber.get()) transcriber->recordingHeard(std::move(samples));
    };
    session.live().hooks.recordingEnded = [this](bool discarded) {
        if (auto transcriber = parts_->transcriber.get()) transcriber->recordingEnded(discarded);
    };
    // One function serves the three hooks below. The pack is chosen from the settings at each
    // call, always for "en", and with no pack to read with nothing is warmed. The voice is bound
    // now: pointing parts_->reader elsewhere later would not change it.
    auto prewarmVoice = [&voice = parts_->reader->voice(), &settings = d_.settings](const std::string& reason) {
        if (const auto pack = NaturalVoice::readingPack("en", settings)) voice.prewarmIfInstalled(*pack, reason);
    };
    session.live().hooks.prewarmVoice = prewarmVoice;
    session.wake().hooks.prewarmVoice = prewarmVoice;
    session.reading().hooks.prewarmVoice = prewarmVoice;
    // Still owned by parts_; the session gets a bare pointer and must stop using it before parts_
    // goes.
    session.reading().hooks.readingVoice = parts_->readingVoice.get();
}

// The voice detector's failure is a line of the menu's problems (changed only when its text
// does) and, the first time, the bar's notice.
void ApplicationShell::reportVoiceDetector(AppDelegate& delegate) {
    // Two callbacks in the order the delegate's reports expect: the problem line, then the notice.
    // The delegate calls the first with no text before each start of the listener and with a text
    // when the detector fails; it calls the second at the first failed attempt of a series.
    delegate.reportVoiceDetector(
        {[this](std::optional<std::string> text) {
             auto& problems = parts_->model->downloadProblems();
             const auto found = problems.find(SpeechModelLoading::voiceDetectorProblem);
             // Returns when the menu already shows the right thing. No text and no entry, as on an
             // ordinary start, ends here; no text with an entry goes on to erase it; a text goes
             // on unless the same one is stored. So when erase is reached, found points at a real
             // entry.
             if (text ? found != problems.end() && found->second == *text : found == problems.end()) return;
             if (text) problems[SpeechModelLoading::voiceDetectorProblem] = *text;
             else problems.erase(found);
             updateMenu();
         },
         [this](const std::string& text) { d_.notifications.post(showNoticeNotification, {{noticeTextKey, text}}); }});
}

// After a sleep the microphones may have changed under the recorder and the listener: the
// recorder is warmed again and the listener started afresh when it should run.
void ApplicationShell::observeWake() {
    auto& loop = d_.dispatcher.mainLoop();
    parts_->wakeWatch = d_.workspace.notificationCenter().addObserver(
        appkit::workspaceDidWakeNotification, [this, &loop](const foundation::Notification&) {
            // The work is put off to the main loop, and the shell may be gone by the time it runs.
            // The weak pointer is tested before this is touched; the other posted tasks in these
            // methods do the same.
            loop.post([this, alive = std::weak_ptr(parts_->alive)] {
                if (alive.expired()) return;
                parts_->dictation->recorder.warmUp(d_.settings.microphoneUID.get());
                // Needed because followListening leaves a running listener alone when its
                // microphone and phrase are unchanged, which is just the case after a sleep. Once
                // stopped, it is started again if listening is still wanted.
                if (auto* listener = parts_->delegate->listener()) listener->stop();
                parts_->delegate->followListening();
            });
        });
}

// The menu is redrawn for either answer. A refusal stops there; a grant warms the recorder and
// lets the listener start, if listening is wanted, without a restart of the application.
void ApplicationShell::microphoneAnswered(bool granted) {
    updateMenu();
    if (!granted) return;
    parts_->dictation->recorder.warmUp(d_.settings.microphoneUID.get());
    parts_->delegate->followListening();
}

// Wires the key monitor to the session. The session is looked up at each event, not captured, so a
// key that comes while there is none is ignored.
void ApplicationShell::startHotkey() {
    auto& delegate = *parts_->delegate;
    auto session = [&delegate] { return delegate.dictation(); };
    // The three callbacks are told apart by position alone: pressed, released, cancelled.
    parts_->hotkey = std::make_unique<Hotkey>(
        Hotkey::Desktop{d_.keyboard, d_.workspace, d_.processes, d_.process.processIdentifier()},
        d_.settings.hotkey.get(), Hotkey::tracingSwitchedOn(d_.defaults),
        [session] {
            if (auto* dictation = session()) dictation->press().hotkeyPressed();
        },
        [session] {
            if (auto* dictation = session()) dictation->release().hotkeyReleased();
        },
        [session] {
            if (auto* dictation = session()) dictation->press().hotkeyCancelled();
        });
    auto& hotkey = *parts_->hotkey;
    hotkey.start();
    hotkey.onEscape = [session] {
        if (auto* dictation = session()) dictation->release().cancelRecording("Esc");
    };
    // With no session the description is an empty string.
    hotkey.describeState = [session] {
        auto* dictation = session();
        return dictation ? dictation->press().hotkeyStateDescription() : std::string();
    };
    hotkey.onToggleListening = [&delegate] { delegate.toggleListening(DictationControl::ListenSource::shortcut); };
    hotkey.onPasteLast = [session] {
        if (auto* dictation = session()) dictation->release().pasteLast();
    };
    // Writes a line only when takenKeysLogLine returns one. It holds this and the choice passed
    // in, so the starting key and every later choice go through the same check.
    const auto logTakenKeys = [this](const HotkeyChoice& choice) {
        if (auto line = takenKeysLogLine(takenGlobalKeys(d_.keyboard, choice))) appLog(*line);
    };
    logTakenKeys(d_.settings.hotkey.get());
    if (d_.desktopShortcut) startDesktopShortcut();
    // A new key lets go of the old one (a recording held with it is cancelled).
    parts_->hotkeyChoice = d_.settings.hotkey.subscribe(
        [this, logTakenKeys](const HotkeyChoice& choice) {
            if (parts_->hotkey) parts_->hotkey->changeChoice(choice);
            logTakenKeys(choice);
            updateMenu();
        },
        foundation::Delivery::immediate);
}

// Press and release lead to the same session calls as the key monitor's, so a dictation behaves
// alike whichever way it was begun.
void ApplicationShell::startDesktopShortcut() {
    auto session = [&delegate = *parts_->delegate] { return delegate.dictation(); };
    // The qualifier is required: inside this method the bare name would find the member function,
    // which takes no arguments, and not the free function meant here.
    quendra::startDesktopShortcut(
        *d_.desktopShortcut,
        {.pressed =
             [session] {
                 if (auto* dictation = session()) dictation->press().hotkeyPressed();
             },
         .released =
             [session] {
                 if (auto* dictation = session()) dictation->release().hotkeyReleased();
             },
         .unavailable =
             [](const std::string& reason) {
                 appLog("keys: the desktop's shortcut is unavailable (" + reason +
                        "); the quendra: links stay the way to dictate: bind a key to the links quendra://start (press) "
                        "and quendra://stop (release) in the desktop's or compositor's settings (see the README)");
             },
         .ready =
             [](const std::string& trigger) {
                 // An empty trigger means the shortcut is there but has no key yet, and is logged
                 // as "not set yet".
                 appLog("keys: the desktop's shortcut (GlobalShortcuts portal), key " +
                        (trigger.empty() ? std::string("not set yet") : trigger) + "; the quendra: links work too");
             }},
        d_.desktopShortcutStatus, d_.keyboard.hearsSessionKeys());
}

void ApplicationShell::connectWordNotices() {
    auto& board = *parts_->notices;
    connectWordNoticeViews(board, SettingsHighlight::shared());
    // Busy covers more than recording: a reading aloud, a reading still waiting for its voice, and
    // anything on the bar, another notice included. The visible bar is asked last, as the
    // catch-all for what the earlier tests do not name.
    board.hooks.isBusy = [this] {
        const auto& delegate = *parts_->delegate;
        if (!delegate.state().isAtRest() || parts_->reader->isReading()) return true;
        if (const auto* dictation = parts_->delegate->dictation(); dictation && dictation->reading().waitsForVoice()) return true;
        return parts_->bar->isVisible();
    };
    // The result tells the board whether the notice went up; with the bar switched off it returns
    // false and pressed is never called.
    board.hooks.present = [this](const WordNotices::Content& content, BarWordNoticeBoard::ButtonHandler pressed) {
        if (!d_.settings.showOverlay.get()) return false;
        parts_->bar->showWordNotice(content, [this, pressed = std::move(pressed)](WordNotices::Button button) {
            // The board handles the button first, so "Undone" appears after the undo has been
            // passed on. The bar setting is read again here because it can change while the notice
            // is up.
            pressed(button);
            if (button != WordNotices::Button::undo || !d_.settings.showOverlay.get()) return;
            // Puts an empty recording with a constant level of 0 on the bar, then finishes it at
            // once, so that the confirmation is shown as an ordinary outcome.
            parts_->bar->showRecording(std::nullopt, "", false, std::nullopt, std::nullopt, [] { return 0.0f; });
            parts_->bar->finish(DictationBar::Outcome(DictationBar::Outcome::Kind::notice, "Undone"), 1.2);
        });
        return true;
    };
    board.hooks.turnOnListening = [this] {
        // toggleListening switches either way, so without this test accepting the notice while
        // listening is on would turn it off.
        if (!d_.settings.listenTest.get()) parts_->delegate->toggleListening(DictationControl::ListenSource::other);
    };
}

// Three sources end on the main loop here: notices posted by other parts, files moved aside, and
// the grant of accessibility. A notice that arrives while there is no session is dropped.
void ApplicationShell::observeNotices() {
    auto& loop = d_.dispatcher.mainLoop();
    parts_->noticeWatch = d_.notifications.addObserver(showNoticeNotification, [this, &loop](const foundation::Notification& note) {
        const auto* text = note.value<std::string>(noticeTextKey);
        if (!text) return;  // only a text is shown
        // The text is copied into the task, since the pointer reaches into a notification that
        // need not last until the loop runs.
        loop.post([this, alive = std::weak_ptr(parts_->alive), text = *text] {
            if (alive.expired()) return;
            if (auto* dictation = parts_->delegate->dictation()) dictation->core().showNotice(text);
        });
    });
    // A file of the application's that could not be read and was moved aside, on the bar too
    // (those found before now first); any thread reads them.
    receiveAppFileNotices([this, &loop, alive = std::weak_ptr(parts_->alive)](const std::string& text) {
        // Unlike the observers around it, this callback got its weak pointer when it was
        // registered, so a reading thread does not touch parts_; only the posted task does.
        loop.post([this, alive, text] {
            if (alive.expired()) return;
            if (auto* dictation = parts_->delegate->dictation()) dictation->core().showNotice(text);
        });
    });
    parts_->accessibilityWatch =
        d_.notifications.addObserver(accessibilityGrantedNotification, [this, &loop](const foundation::Notification&) {
            // The hotkey exists only once startHotkey has run, hence the test; a start made after
            // the grant needs no second one.
            loop.post([this, alive = std::weak_ptr(parts_->alive)] {
                if (alive.expired()) return;
                // Trusted now: monitors made again see the other apps' keys.
                if (parts_->hotkey) parts_->hotkey->start();
                appLog("accessibility switched on: hotkey listener restarted");
            });
        });
}

// Prepares the current transcriber and the chosen sound style on the first-use queue's
// environment. The time is taken from the monotonic clock, so setting the system clock meanwhile
// does not distort it: a start at 10.0 and an end at 12.5 log "2.5s".
void ApplicationShell::prepareFirstDictation() {
    const auto& clock = d_.dispatcher.clock();
    const double start = clock.monotonicSeconds();
    const FirstUse::Environment environment{d_.dispatcher.mainLoop(), clock, *parts_->firstUseQueue, *parts_->sounds};
    FirstUse::prepare(environment, parts_->transcriber.get(), d_.settings.soundStyle.get(),
                      [this, &clock, start, alive = std::weak_ptr(parts_->alive)](FirstUse::Preparation prepared) {
                          if (alive.expired()) return;
                          appLog("ready for the first dictation in " +
                                 foundation::fixedDecimal(clock.monotonicSeconds() - start, 1) + "s (" +
                                 prepared.summary() + ")");
                          // The refresh part reads this flag through its firstUseReady hook;
                          // nothing in these methods sets it back, so readiness lasts for the run.
                          parts_->firstUseReady = true;
                          parts_->bar->clearGettingReady();
                      });
}

// Reached through the refresh part's hook. The recognition callbacks fetch the transcriber at each
// call, so they need no rewiring after the switch.
void ApplicationShell::switchToPreparedModel() {
    parts_->model->switchToReadyUltra();
}

}  // namespace quendra

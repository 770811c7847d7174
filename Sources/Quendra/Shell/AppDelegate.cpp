/*
 * Connects voice commands, link commands and hotkey calls to one dictation session and to the
 * pipeline that finishes its recordings. startDictation builds these parts in a fixed order:
 * learner and address reader, listener, session, hooks, and the pipeline last. Most callbacks look
 * up the session or pipeline when they run instead of keeping a pointer, so they do nothing while
 * it is absent and reach the new one after a restart. The calls that arrive through
 * DictationControl are forwarded in the same guarded way.
 */
#include "Sources/Quendra/Shell/AppDelegate.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Sources/Quendra/Bar/LivePreviewLanguageFilter.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Commands/SpokenCommand.hpp"
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/SpellChecking.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {

// All three are kept as references, so they must outlive the delegate.
AppDelegate::AppDelegate(Settings& settings, foundation::Executor& mainQueue,
                         const foundation::LanguagePreferences& languages)
    : settings_(settings), mainQueue_(mainQueue), languages_(languages) {}

void AppDelegate::privacyListeningOff(std::string_view source) {
    // Read before the switch is cleared, so the log can tell a real change from a repeated
    // request, which still writes the setting and a line.
    bool wasOn = settings_.listenTest;
    settings_.listenTest.set(false);
    appLog("privacy: wake phrase listening off (" + std::string(source) + ")" + (wasOn ? "" : "; it was already off"));
}

void AppDelegate::handlePrivacyCommand(std::string candidate, std::set<VoiceCommand> enabledCommands,
                                       std::map<VoiceCommand, std::string> commandPhrases,
                                       std::function<void(std::optional<CommandDone>)> done) {
    // The work is queued, so the arguments are moved into the task and the caller gets its answer
    // later through `done`. The task holds a plain `this`, so the delegate must still exist when
    // the queue reaches it.
    mainQueue_.post([this, candidate = std::move(candidate), enabledCommands = std::move(enabledCommands),
                     commandPhrases = std::move(commandPhrases), done = std::move(done)] {
        auto command = SpokenCommand::parse(candidate, enabledCommands, commandPhrases,
                                            SpokenCommand::builtInPrivacyPhrases());
        // The parser can recognize other kinds of command too. Those are answered like
        // unrecognized text, with nothing, so only the privacy command is handled here.
        if (!command || !std::holds_alternative<SpokenCommand::Privacy>(command->value)) {
            done(std::nullopt);
            return;
        }
        // Listening is turned off before the report goes out, so whoever receives `done` already
        // sees the new setting.
        privacyListeningOff("voice command");
        done(CommandDone{"privacy", true, "privacy: listening off",
                         "listening is off. Turn it back on from the menu or " + GlobalKeys::text(GlobalKeys::toggleListening) + ".",
                         false});
    });
}

bool AppDelegate::liveLineFits(std::string_view line) const {
    // Despite the function's name, the result is the language that speaks against the line: empty
    // means the line fits, and a value is the language named in the log.
    auto language = shouldShowLiveLine(line, languages_.preferredLanguages());
    if (!language) return true;
    appLog("live preview: kept the line shown, skipped a redo in " + *language);
    return false;
}

std::optional<std::string> AppDelegate::undoReason(const IdleSend::Outcome& outcome) {
    return IdleSend::undoReason(outcome);
}

CancelKeeper& AppDelegate::cancelKeep(CancelledNotice& notice, foundation::Dispatcher& dispatcher) {
    // The notice and dispatcher count only on the first call; later calls get the same keeper and
    // their arguments are ignored.
    if (cancelKeep_) return *cancelKeep_;
    // The operations test finishing_ each time they run, because the keeper can be made before the
    // pipeline and stays when startDictation replaces it.
    CancelKeeper::Operations operations{
        [this](std::vector<float> samples, CancelKeeper::Target target, CancelKeeper::Answer done) {
            // Without a pipeline the answer is an empty text, given at once, so the keeper is not
            // left waiting for a reply.
            if (finishing_) finishing_->transcribeKept(std::move(samples), std::move(target), std::move(done));
            else done("");
        },
        [this](std::string text, CancelKeeper::Target target, CancelKeeper::Answer done) {
            if (finishing_) finishing_->finishKept(std::move(text), std::move(target), std::move(done));
            else done("");
        },
        [this](const std::string& text) {
            if (finishing_) finishing_->pasteLastDictation(text);
        },
        [this](const std::string& text) {
            if (finishing_) finishing_->copyText(text);
        },
        [this](HistoryItem item) {
            if (finishing_) finishing_->appendHistory(std::move(item));
        }};
    cancelKeep_ = std::make_unique<CancelKeeper>(notice, std::move(operations), dispatcher.mainLoop(),
                                                 dispatcher.clock());
    return *cancelKeep_;
}

void AppDelegate::makeLearning(const DictationSession::Ground& ground, Learner::KnownWord knownWord) {
    // The learner and the address reader are made together, so this one test covers both, and a
    // later startDictation keeps the first pair along with its known words.
    if (learner_) return;
    if (!knownWord) knownWord = knownWords(nullptr);
    const auto& desktop = ground.parts.desktop();
    learner_ = std::make_unique<Learner::Watcher>(Learner::Watcher::Services{
        desktop.accessibility, desktop.dispatcher, ground.settings, ground.views.notices,
        ground.parts.paster.enhancedAccessibility(), DictationCore::dictationBusy(),
        Learner::specialWordTest(std::move(knownWord)), SideFiles::appFolder()});
    // The reader is given this queue by reference, so the queue is made first. It is also declared
    // before the reader, which is therefore destroyed first.
    addressQueue_ = desktop.dispatcher.makeSerialQueue("Quendra.browser-address");
    addressReader_ = std::make_unique<BrowserURL::AddressReader>(desktop.accessibility, desktop.dispatcher.clock(),
                                                                 *addressQueue_);
}

// Fills only the empty services, so whatever the caller supplied wins. The defaults for watching
// and for reading the address use learner_ and addressReader_ without a test, so makeLearning has
// to run first.
void AppDelegate::fillFinishing(FinishPipeline::Services& finishing) {
    if (!finishing.handleCommand)
        finishing.handleCommand = [this](std::string candidate, std::set<VoiceCommand> enabled,
                                         std::map<VoiceCommand, std::string> phrases,
                                         std::function<void(CommandResult)> done) {
            handlePrivacyCommand(std::move(candidate), std::move(enabled), std::move(phrases),
                                 [done = std::move(done)](std::optional<CommandDone> handled) {
                                     // Translates between two result forms: a report becomes
                                     // Handled, and no report becomes an empty CommandResult.
                                     if (handled) done({CommandResult::Handled{*handled}});
                                     else done({});
                                 });
        };
    if (!finishing.recordPhraseHit)
        finishing.recordPhraseHit = [](const std::string& kind, const std::string& phrase, const std::string& before) {
            PhraseStats::recordHit(kind, phrase, before);
        };
    if (!finishing.recordPhraseMisses)
        finishing.recordPhraseMisses = [](const std::vector<std::string>& phrases, const std::string& heard) {
            PhraseStats::recordMisses(phrases, heard);
        };
    if (!finishing.spotIntent) finishing.spotIntent = LiveCommand::spot;
    if (!finishing.startWatching)
        finishing.startWatching = [this](const std::string& text, const std::string& app, std::optional<int32_t> pid) {
            learner_->startWatching(text, app, pid);
        };
    if (!finishing.recordSpeed)
        finishing.recordSpeed = [](const std::string& text, const SpeedStore::Timing& timing,
                                   std::optional<double> speakingSeconds) {
            SpeedStore::shared().record(text, timing, speakingSeconds);
        };
    // A read phrase at the end of a dictation reads the selection captured at the press.
    if (!finishing.readSelection)
        finishing.readSelection = [this](const std::optional<std::string>& selection) {
            // The session is looked up at the time of the call, since these services are filled in
            // before the new session exists.
            if (dictation_) dictation_->reading().startRead(selection, "selection");
        };
    if (!finishing.readOffNotice)
        finishing.readOffNotice = [this] {
            if (dictation_) dictation_->reading().readCommandWhileOff(settings_.showOverlay.get());
        };
    if (!finishing.readAddress)
        finishing.readAddress = [this](int32_t pid, double seconds) {
            return addressReader_->readFocused(pid, seconds);
        };
}

// Runs after the caller's own connect function. Hooks guarded by a test keep what the caller set,
// while endFinishOnStop, finishDictation and pasteLastDictation are replaced in any case, so that
// finished recordings reach this pipeline.
void AppDelegate::connectFinishing(DictationSession& session) {
    auto& press = session.press().hooks;
    if (!press.checkWatchedField) press.checkWatchedField = [this] { learner_->checkWatchedField(); };
    if (!press.primeBrowserAddress)
        press.primeBrowserAddress = [this](int32_t pid) { addressReader_->readForDictation(pid); };
    press.endFinishOnStop = [this] { return endFinishOnStop(); };
    auto& release = session.release().hooks;
    release.finishDictation = [this](FinishRequest request) {
        // The test is needed because the hooks are connected just before the pipeline is made; a
        // request arriving without one is dropped.
        if (finishing_) finishing_->finishDictation(std::move(request));
    };
    release.pasteLastDictation = [this](const std::string& text) {
        if (finishing_) finishing_->pasteLastDictation(text);
    };
    auto& wake = session.wake().hooks;
    if (!wake.appendHistory)
        wake.appendHistory = [this](HistoryItem item) {
            if (finishing_) finishing_->appendHistory(std::move(item));
        };
}

void AppDelegate::startDictation(DictationSession::Ground ground, const std::function<void(DictationSession&)>& connect,
                                 std::optional<FinishPipeline::Services> finishing, Learner::KnownWord knownWord) {
    // Without finishing services neither the learner nor the pipeline is made, and the call ends
    // after the session and the caller's hooks.
    if (finishing) {
        makeLearning(ground, std::move(knownWord));
        fillFinishing(*finishing);
    }
    makeListener(ground);
    // The pipeline is built on the session, so the old one goes before its session is replaced
    // below.
    finishing_.reset();
    dictation_ = std::make_unique<DictationSession>(ground);
    if (connect) connect(*dictation_);
    if (!finishing) return;
    connectFinishing(*dictation_);
    // Made last, since it takes the connected session and the services completed above.
    finishing_ = std::make_unique<FinishPipeline>(*dictation_, std::move(*finishing));
}

// Before the first startDictation there is no session to ask, so the state reads as loading.
DictationControl::State AppDelegate::state() const { return dictation_ ? dictation_->core().state : State::loading(); }

std::optional<appkit::RunningApplication> AppDelegate::targetApp() const {
    return dictation_ ? dictation_->core().targetApp() : std::nullopt;
}

// Without a session the application is not remembered for later; the same goes for the other
// forwarded calls below.
void AppDelegate::setTargetApp(std::optional<appkit::RunningApplication> app) {
    if (dictation_) dictation_->core().targetApp() = std::move(app);
}

void AppDelegate::hotkeyPressed() {
    if (dictation_) dictation_->press().hotkeyPressed();
}

void AppDelegate::startHandsFree() {
    if (dictation_) dictation_->release().startHandsFree();
}

void AppDelegate::cancelPendingFinish() {
    if (dictation_) dictation_->core().cancelPendingFinish();
}

void AppDelegate::finishRecording(std::string_view how) {
    if (dictation_) dictation_->release().finishRecording(how);
}

// False when there is no pipeline, so the caller's stop goes on as usual. Both the press hook and
// DictationControl callers arrive here.
bool AppDelegate::endFinishOnStop() { return finishing_ && finishing_->endOnStop(); }

void AppDelegate::toggleListening(ListenSource source) {
    using Switch = WordNoticeBoard::ListeningSwitch;
    // Shortcut and menu keep their identity; any other source, a link for example, is passed on as
    // `other`.
    if (dictation_)
        dictation_->refresh().toggleListening(source == ListenSource::shortcut ? Switch::shortcut
                                    : source == ListenSource::menu   ? Switch::menu
                                                                     : Switch::other);
}

void AppDelegate::markStartedByLink(std::chrono::system_clock::time_point receivedAt) {
    if (dictation_) dictation_->core().markStartedByLink(receivedAt);
}

}  // namespace quendra

/*
 * Turns the release of the key, later taps, spoken phrases and cancels into the end of a
 * recording. The state in DictationCore steers it: a plain recording may become hands-free, and
 * both kinds go through finishRecording to processing or through cancelRecording back to rest. A
 * finish stops the recorder and moves its samples, with the settings of that moment, into one
 * request for the finishDictation hook. A cancel offers the samples to the keeper instead, whose
 * text comes back later through a callback. The second hearing and the kept text can answer late,
 * so each is checked against a number taken when it was asked for.
 */
#include "Sources/Quendra/Dictation/DictationRelease.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/CancelKeep.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Dictation/DictationRead.hpp"
#include "Sources/Quendra/Dictation/FinishRequest.hpp"
#include "Sources/Quendra/Hotkey/IdleSend.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>
#include <cctype>

namespace quendra {
namespace {

constexpr double kTapSeconds = 0.35;
// Counted from the moment the recording became hands-free, which is the release of the first tap,
// not its press.
constexpr double kDoubleTapSeconds = 0.5;
constexpr double kFinishAfterTapSeconds = 0.3;
constexpr double kShortHoldSeconds = 1.5;
// Longer than kShortHoldSeconds, so the second hearing covers the whole hold.
constexpr double kShortHoldWindow = 2.0;
// A short hold's second hearing that has not answered by then (the recognizer is busy or stuck)
// finishes the recording: the key is up, so no wait may hold it.
constexpr double kDecisionWaitSeconds = 3.0;
// At 16000 samples a second a third is 5333.3, rounded up: 5333 samples end as nothing heard, 5334
// are handed over.
constexpr size_t kLeastSamples = 5334;  // a third of a second
constexpr double kNoAudioLineAfter = 1.0;
constexpr double kUndoDelay = 0.05;

// Empty when the second moment never came, so the request can tell "no sound at all" from "sound
// at once" (0.0).
std::optional<double> secondsBetween(DictationCore::Date from, const std::optional<DictationCore::Date>& to) {
    if (!to) return std::nullopt;
    return std::chrono::duration<double>(*to - from).count();
}

std::string lowerCased(std::string text) {
    // The byte goes in as unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

DictationRelease::DictationRelease(Services services) : s_(services) {}

void DictationRelease::hotkeyReleased() {
    // The release that follows a tap in a hands-free recording arrives here too and must do
    // nothing, as must a second release while the short hold is still being heard.
    if (core_.state != DictationState::recording(false) || decidingNow()) return;
    // With the model ready, a hold of 0.30 s goes hands-free, 0.4 s is heard once more and 1.6 s
    // finishes. Without the model nothing can be heard again, so 0.4 s finishes at once.
    double held = core_.secondsSince(core_.pressedAt);
    if (held < kTapSeconds) {
        startHandsFree();
    } else if (held < kShortHoldSeconds && core_.modelReady()) {
        // The recorder goes on while the last two seconds are heard. The answer, or the wait's
        // end, counts only for this hearing of this recording.
        decidingPress_ = core_.pressedAt;
        // Both callbacks carry this number. If it is 1 here, endDecision makes it 2, and an answer
        // or wait still holding 1 is dropped, even when another recording is running by then.
        const uint64_t decision = ++decision_;
        core_.transcribeInBackground(s_.recorder.samples(kShortHoldWindow).samples,
                                     [this, decision](std::string text) {
                                         if (decision == decision_ && decidingNow()) finishOrHandsFree(text);
                                     });
        decisionWait_ = core_.dispatcher().mainLoop().postAfter(kDecisionWaitSeconds, core_.whileAlive([this, decision] {
            if (decision != decision_ || !decidingNow()) return;
            appLog("short hold: no answer from the recognizer in " + foundation::fixedDecimal(kDecisionWaitSeconds, 0) +
                   "s: finished");
            finishRecording("hotkey");
        }));
    } else {
        finishRecording("hotkey");
    }
}

void DictationRelease::tapWhileHandsFree() {
    // With hands-free begun at 0 s, a press at 0.4 s cancels. A press at 0.6 s plans the finish
    // for 0.9 s, and another at 0.8 s cancels instead; cancelRecording also calls off the planned
    // finish.
    if (core_.secondsSince(core_.handsFreeAt) < kDoubleTapSeconds || core_.finishPending) {
        cancelRecording("double-tap");
        return;
    }
    core_.finishPending = true;
    core_.pendingFinish = core_.dispatcher().mainLoop().postAfter(kFinishAfterTapSeconds, core_.whileAlive([this] {
        // Cleared before the finish: left set, it would make the next lone tap count as a double
        // tap.
        core_.finishPending = false;
        core_.pendingFinish = {};
        finishRecording("hotkey");
    }));
}

// Comparing with the current press time means that a decision left from an earlier recording does
// not count for the one running now.
bool DictationRelease::decidingNow() const { return decidingPress_ && *decidingPress_ == core_.pressedAt; }

void DictationRelease::endDecision() {
    decidingPress_.reset();
    ++decision_;
    decisionWait_.invalidate();
}

void DictationRelease::finishOrHandsFree(const std::string& text) {
    // Must come before startHandsFree: the wait would otherwise still match this press and finish
    // the hands-free recording 3 s after the release.
    endDecision();
    if (core_.state != DictationState::recording(false)) return;
    // Blank text counts as silence: "" goes hands-free, while " um " finishes.
    bool said = text.find_first_not_of(" \t\r\n") != std::string::npos;
    if (said) finishRecording("hotkey");
    else startHandsFree();
}

void DictationRelease::startHandsFree() {
    // Starts the double-tap window that tapWhileHandsFree measures.
    core_.handsFreeAt = core_.now();
    core_.setState(DictationState::recording(true));
    core_.showStatusNote(core_.handsFreeNote());
}

void DictationRelease::finishRecording(std::string_view how, std::optional<std::string> givenText,
                                       std::optional<std::string> liveText) {
    // A finish can be asked for by the key, a wait or a link; whichever comes after the recording
    // has ended stops here.
    if (!core_.state.isRecording()) return;
    endDecision();
    // Read before the state changes to processing, which would lose it.
    bool handsFree = core_.state.handsFree;
    s_.live.stopTimers();
    s_.live.takeWakeAudio();
    auto samples = s_.recorder.stop();
    auto recorded = s_.recorder.state();
    auto& settings = core_.settings();
    if (settings.playSounds) s_.sounds.playStop(settings.soundStyle);
    core_.clearStatusNote();
    if (samples.size() < kLeastSamples) {
        double held = core_.secondsSince(core_.pressedAt);
        // A brief hold with too little audio is left out of the log. Held for 1.2 s with 5333
        // samples, the line says "held 1.2s, got 0.33s".
        if (held > kNoAudioLineAfter)
            appLog("no audio: held " + foundation::fixedDecimal(held, 1) + "s, got " +
                   foundation::fixedDecimal(double(samples.size()) / DictationCore::sampleRate, 2) + "s; " +
                   s_.recorder.noAudioReport());
        core_.bar().finish({DictationBar::Outcome::Kind::nothingHeard, {}});
        core_.returnToRest();
        return;
    }
    // Set before the hand-over: discardBySpokenCancel and applyEndAction look for processing to
    // know that a finish is to be ended.
    core_.setState(DictationState::processing());

    const auto& target = core_.delivery().targetApp;
    FinishRequest request;
    request.how = std::string(how);
    request.givenText = std::move(givenText);
    request.liveText = std::move(liveText);
    request.samples = std::move(samples);
    request.wakeAudioCount = core_.wakeAudioCount;
    request.startedByWake = core_.startedByWake;
    request.handsFree = handsFree;
    // Can name the window even without a target app, whereas the bundle ID and process below are
    // then left as the request's defaults.
    request.appName = core_.appNameForMessages();
    if (target) {
        request.bundleID = target->bundleIdentifier;
        request.pid = target->processIdentifier;
    }
    // Looked up by the bundle ID filled in just before, so the order matters.
    request.appProfile = settings.appProfile(request.bundleID);
    request.cleanup = settings.cleanup;
    request.dictionary = settings.dictionary;
    request.snippets = settings.snippets;
    request.siteProfiles = settings.siteProfiles;
    request.selection = core_.selection;
    // The hook is asked only when the setting is on; without a hook Shift counts as not held.
    request.shiftHeld = settings.shiftSends && hooks.shiftHeld && hooks.shiftHeld();
    request.wakePhrase = settings.wakePhrase;
    request.readPhrase = settings.readPhrase;
    request.readPhraseActive = settings.readPhraseActive();
    request.activeFinishPhrase = settings.activeFinishPhrase();
    request.activeSendPhrase = settings.activeSendPhrase();
    request.liveEnding = s_.live.liveEnding;
    request.liveAlone = s_.live.liveAlone;
    request.liveBefore = s_.live.liveBefore;
    request.logDictatedText = settings.logDictatedText;
    request.enabledCommands = settings.enabledCommands();
    request.commandPhrases = settings.commandPhrases();
    // Only a finish named "command" of a recording not started by the wake phrase is a command;
    // "hotkey" and "link" give ordinary dictation.
    request.commandMode = how == "command" && !core_.startedByWake;
    request.micSeconds = secondsBetween(recorded.startedAt, recorded.firstAudioAt);
    request.soundSeconds = secondsBetween(recorded.startedAt, recorded.firstSoundAt);
    request.speakingSeconds = recorded.speakingSeconds;
    if (!core_.startedByWake && s_.listener) request.silenceBefore = s_.listener->silenceBefore(core_.pressedAt);
    if (hooks.finishDictation) hooks.finishDictation(std::move(request));
}

bool DictationRelease::cancelRecording(std::string_view reason) {
    // This and the stop of the reading come before the state check, so a cancel also works with no
    // recording running; it then closes the cancelled notice or hides the bar, and returns false.
    core_.cancelPendingFinish();
    if (s_.reading.goesOn()) s_.reading.stopReading(reason);
    if (!core_.state.isRecording()) {
        if (s_.cancelKeep.closeNotice()) appLog("cancelled notice closed (" + std::string(reason) + ")");
        else core_.hideBarUnlessOutcome();
        return false;
    }
    endDecision();
    s_.live.stopTimers();
    auto samples = s_.recorder.stopAtOnce();
    appLog("recording cancelled (" + std::string(reason) + ")");
    core_.returnToRest();
    core_.clearStatusNote();
    // Runs after returnToRest yet still reads liveHeard, startedByWake and the target app from the
    // core, so the return to rest has to leave those alone. No text exists yet at this point.
    const bool kept = keepCancelledRecording(std::move(samples), std::nullopt, reason);
    if (!kept) s_.live.recordingDiscarded();
    return kept;
}

bool DictationRelease::keepCancelledRecording(std::vector<float> samples, std::optional<std::string> text,
                                              std::string_view reason) {
    // Two cancelled recordings offered at version 4 show the use: the first text to come back
    // becomes the last text and makes it 5, so the second no longer matches and leaves the last
    // text alone.
    const int64_t version = core_.lastTextVersion;
    // Both settings are taken at the cancel, so changing them before the text arrives has no
    // effect on this recording.
    const bool keepHistory = core_.settings().keepHistory;
    const bool logText = core_.settings().logDictatedText;
    // Applies only to text already at hand. For a recording cancelled while running, the offer
    // carries startedByWake to the keeper instead.
    if (text && core_.startedByWake) {
        auto spots = spotPhrase(*text, core_.settings().wakePhrase.get(), 2);
        if (!spots.empty()) text = spots.front().rest;
    }
    // Computed before the samples are moved into the offer, after which their size can no longer
    // be relied on.
    const double seconds = double(samples.size()) / DictationCore::sampleRate;
    const auto& target = core_.delivery().targetApp;
    CancelKeep::Offer offer{std::move(samples),
                            std::move(text),
                            core_.liveHeard,
                            core_.targetName().value_or("unknown"),
                            target ? target->bundleIdentifier : std::nullopt,
                            core_.settings().showOverlay,
                            core_.startedByWake};
    auto kept = [this, alive = core_.lifetime(), version, keepHistory, logText, reason = std::string(reason)](
                    const std::string& keptText, const std::function<void()>& appendToHistory) {
        // The keeper may answer after the core is gone, so this is tested before touching the
        // object.
        if (alive.expired()) return;
        bool current = version == core_.lastTextVersion;
        if (current) {
            core_.lastText = keptText;
            ++core_.lastTextVersion;
            core_.lastTextCancelled = true;
        }
        // Done even when a newer dictation holds the last text, so History can gain the text that
        // Paste Last Dictation does not offer.
        if (keepHistory && appendToHistory) appendToHistory();
        std::string line = "cancelled (" + reason + "): " + std::to_string(blankSeparatedWordCount(keptText)) +
                           " words kept, not pasted (" +
                           (current ? "Paste Last Dictation" : "a newer dictation is the last one") +
                           (keepHistory ? ", History" : "") + ")";
        // The words themselves enter the log only with this setting on; otherwise just their count
        // does.
        if (logText) line += "\n  kept: " + keptText;
        appLog(line);
    };
    bool keeps = s_.cancelKeep.keep(std::move(offer), std::move(kept));
    if (keeps)
        appLog("cancelled after " + foundation::fixedDecimal(seconds, 1) +
               "s of audio: kept, transcribing it; nothing pasted");
    return keeps;
}

void DictationRelease::showDiscarded(bool kept) {
    if (core_.settings().playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (core_.settings().showOverlay && !kept) {
        core_.showNoticeLayout(std::nullopt);
        core_.bar().finish({DictationBar::Outcome::Kind::notice, "Cleared"}, 1.2);
    }
}

void DictationRelease::discardBySpokenCancel(const std::string& phrase, const std::string& where,
                                             std::optional<std::vector<float>> samples,
                                             std::optional<std::string> text) {
    bool kept = false;
    // During a recording the samples and text passed in are ignored, since cancelRecording takes
    // the recorder's own. During processing the recorder has already stopped, so both must be
    // given for the recording to be kept.
    if (core_.state.isRecording()) {
        kept = cancelRecording(phrase);
    } else if (core_.state.value == DictationState::Case::processing) {
        core_.setState(DictationState::idle());
        if (samples && text) kept = keepCancelledRecording(std::move(*samples), std::move(text), phrase);
    }
    appLog("discarded by \"" + phrase + "\" (" + where + ")");
    showDiscarded(kept);
}

void DictationRelease::applyEndAction(EndAction action, bool act) {
    const bool deleting = action == EndAction::deleteThat;
    const std::string phrase =
        lowerCased(commandWordDisplay(CommandWord::current())) + (deleting ? " delete that" : " undo that");
    // Without permission to act, the phrase just discards the dictation it was spoken in, and
    // nothing is offered to the keeper.
    if (!act) {
        discardBySpokenCancel(phrase, "final text", std::nullopt, std::nullopt);
        return;
    }
    if (core_.state.value == DictationState::Case::processing) core_.setState(DictationState::idle());
    auto front = core_.workspace().frontmostApplication();
    const bool overlay = core_.settings().showOverlay;
    if (deleting) {
        // Undo reaches whatever app is in front, so deleting is refused unless the last dictation
        // went there: dictated into process 720 with 730 in front, it only gives the reason. "Undo
        // that" skips this check.
        auto outcome = IdleSend::decide(core_.now(), core_.delivery().lastDictation,
                                        front ? std::optional(front->processIdentifier) : std::nullopt);
        if (auto reason = IdleSend::undoReason(outcome)) {
            appLog(phrase + ": nothing deleted: " + *reason);
            if (overlay) core_.bar().finish({DictationBar::Outcome::Kind::notice, "Not deleted: " + *reason}, 3.0);
            else core_.hideBarUnlessOutcome();
            return;
        }
    }
    if (!core_.paster().canPostKeys()) {
        appLog(phrase + ": nothing done: this desktop lets no keys be posted");
        core_.hideBarUnlessOutcome();
        return;
    }
    const std::string frontName = front && front->localizedName ? *front->localizedName : "?";
    // A terminal has no undo key: its Ctrl+Z would suspend the running program.
    if (front && front->bundleIdentifier && appkit::isTerminalApplication(*front->bundleIdentifier)) {
        appLog(phrase + ": nothing undone: a terminal has no undo key (" + frontName + ")");
        core_.hideBarUnlessOutcome();
        return;
    }
    core_.paster().undo(kUndoDelay);
    appLog(phrase + ": pressed " + std::string(appkit::KeyText::undo) + " in " + frontName);
    if (deleting) {
        // Forgotten once undone, so a second "delete that" does not find the same dictation and
        // undo something older. The refusals above return earlier and leave it in place.
        core_.delivery().forgetLastPaste();
        core_.delivery().lastDictation.reset();
    }
    if (core_.settings().playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (overlay) {
        core_.showNoticeLayout(std::nullopt);
        core_.bar().finish({DictationBar::Outcome::Kind::notice, deleting ? "Deleted" : "Undone"}, 1.2);
    } else {
        core_.hideBarUnlessOutcome();
    }
}

void DictationRelease::pasteLast() {
    if (core_.state.value != DictationState::Case::idle) {
        appLog("paste last dictation: not while dictating");
        return;
    }
    // A recording the keeper still holds goes before the last text.
    if (s_.cancelKeep.holdsKept()) {
        s_.cancelKeep.closeNotice();
        s_.cancelKeep.pasteAnyway();
        return;
    }
    s_.cancelKeep.closeNotice();
    auto text = core_.lastText;
    // History is asked only when there is no last text at all; an empty one is not replaced and
    // ends as nothing dictated.
    if (!text && hooks.newestHistoryText) text = hooks.newestHistoryText();
    if (!text || text->empty()) {
        appLog("paste last dictation: nothing dictated yet");
        return;
    }
    if (hooks.pasteLastDictation) hooks.pasteLastDictation(*text);
}

}  // namespace quendra

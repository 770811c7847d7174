// The release of the dictation key, hands-free, the end of a recording (handed over as a
// FinishRequest, or nothing heard), and the endings that deliver nothing: a kept cancelled
// recording, a discard by a spoken cancel phrase, and "delete that" / "undo that".
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/CancelKeep.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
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
constexpr double kShortHoldSeconds = 1.5;
constexpr double kShortHoldWindow = 2.0;
constexpr size_t kLeastSamples = 5334;  // a third of a second
constexpr double kNoAudioLineAfter = 1.0;
constexpr double kUndoDelay = 0.05;

std::optional<double> secondsBetween(DictationSession::Date from, const std::optional<DictationSession::Date>& to) {
    if (!to) return std::nullopt;
    return std::chrono::duration<double>(*to - from).count();
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void DictationSession::hotkeyReleased() {
    if (state != DictationState::recording(false) || deciding) return;
    double held = secondsSince(pressedAt);
    if (held < kTapSeconds) {
        startHandsFree();
    } else if (held < kShortHoldSeconds && modelReady()) {
        deciding = true;  // the recorder goes on while the last two seconds are heard
        transcribeInBackground(s_.recorder.samples(kShortHoldWindow).samples,
                               [](DictationSession& self, std::string text) { self.finishOrHandsFree(text); });
    } else {
        finishRecording("hotkey");
    }
}

void DictationSession::finishOrHandsFree(const std::string& text) {
    deciding = false;
    if (state != DictationState::recording(false)) return;
    bool said = text.find_first_not_of(" \t\r\n") != std::string::npos;
    if (said) finishRecording("hotkey");
    else startHandsFree();
}

void DictationSession::startHandsFree() {
    handsFreeAt = now();
    setState(DictationState::recording(true));
    s_.delivery.statusNote =
        "Hands-free — tap " + s_.settings.hotkey.get().compactName() + " to finish, double-tap or Esc to cancel";
    if (s_.updateMenu) s_.updateMenu();
}

void DictationSession::finishRecording(std::string_view how, std::optional<std::string> givenText,
                                       std::optional<std::string> liveText) {
    if (!state.isRecording()) return;
    bool handsFree = state.handsFree;
    stopLiveTimers();
    takeWakeAudio();
    auto samples = s_.recorder.stop();
    auto recorded = s_.recorder.state();
    auto& settings = s_.settings;
    if (settings.playSounds) s_.sounds.playStop(settings.soundStyle);
    if (modelReady()) {
        s_.delivery.statusNote.reset();
        if (s_.updateMenu) s_.updateMenu();
    }
    if (samples.size() < kLeastSamples) {
        double held = secondsSince(pressedAt);
        if (held > kNoAudioLineAfter)
            appLog("no audio: held " + foundation::fixedDecimal(held, 1) + "s, got " +
                   foundation::fixedDecimal(double(samples.size()) / sampleRate, 2) + "s; " + s_.recorder.noAudioReport());
        s_.bar.finish({DictationBar::Outcome::Kind::nothingHeard, {}});
        returnToRest();
        return;
    }
    setState(DictationState::processing());

    const auto& target = s_.delivery.targetApp;
    FinishRequest request;
    request.how = std::string(how);
    request.givenText = std::move(givenText);
    request.liveText = std::move(liveText);
    request.samples = std::move(samples);
    request.wakeAudioCount = wakeAudioCount;
    request.startedByWake = startedByWake;
    request.handsFree = handsFree;
    auto front = s_.workspace.frontmostApplication();
    request.appName = targetName().value_or(front && front->localizedName ? *front->localizedName : "unknown");
    if (target) {
        request.bundleID = target->bundleIdentifier;
        request.pid = target->processIdentifier;
    }
    request.appProfile = settings.appProfile(request.bundleID);
    request.cleanup = settings.cleanup;
    request.dictionary = settings.dictionary;
    request.snippets = settings.snippets;
    request.siteProfiles = settings.siteProfiles;
    request.selection = selection;
    request.shiftHeld = settings.shiftSends && s_.shiftHeld && s_.shiftHeld();
    request.wakePhrase = settings.wakePhrase;
    request.readPhrase = settings.readPhrase;
    request.readPhraseActive = settings.readPhraseActive();
    request.activeFinishPhrase = settings.activeFinishPhrase();
    request.activeSendPhrase = settings.activeSendPhrase();
    request.liveEnding = liveEnding;
    request.liveAlone = liveAlone;
    request.liveBefore = liveBefore;
    request.logDictatedText = settings.logDictatedText;
    request.enabledCommands = settings.enabledCommands();
    request.commandPhrases = settings.commandPhrases();
    request.commandMode = how == "command" && !startedByWake;
    request.micSeconds = secondsBetween(recorded.startedAt, recorded.firstAudioAt);
    request.soundSeconds = secondsBetween(recorded.startedAt, recorded.firstSoundAt);
    request.speakingSeconds = recorded.speakingSeconds;
    if (!startedByWake && s_.listener) request.silenceBefore = s_.listener->silenceBefore(pressedAt);
    if (s_.finishDictation) s_.finishDictation(std::move(request));
}

bool DictationSession::keepCancelledRecording(std::vector<float> samples, std::optional<std::string> text,
                                              std::string_view reason) {
    const int64_t version = lastTextVersion;
    const bool keepHistory = s_.settings.keepHistory;
    const bool logText = s_.settings.logDictatedText;
    if (text && startedByWake) {
        auto spots = spotPhrase(*text, s_.settings.wakePhrase.get(), 2);
        if (!spots.empty()) text = spots.front().rest;
    }
    const double seconds = double(samples.size()) / sampleRate;
    const auto& target = s_.delivery.targetApp;
    CancelKeep::Offer offer{std::move(samples),
                            std::move(text),
                            liveHeard,
                            targetName().value_or("unknown"),
                            target ? target->bundleIdentifier : std::nullopt,
                            s_.settings.showOverlay,
                            startedByWake};
    auto kept = [weak = std::weak_ptr(self_), version, keepHistory, logText, reason = std::string(reason)](
                    const std::string& keptText, const std::function<void()>& appendToHistory) {
        auto self = weak.lock();
        if (!self || !*self) return;
        auto& session = **self;
        bool current = version == session.lastTextVersion;
        if (current) {
            session.lastText = keptText;
            ++session.lastTextVersion;
            session.lastTextCancelled = true;
        }
        if (keepHistory && appendToHistory) appendToHistory();
        std::string line = "cancelled (" + reason + "): " + std::to_string(blankSeparatedWordCount(keptText)) +
                           " words kept, not pasted (" +
                           (current ? "Paste Last Dictation" : "a newer dictation is the last one") +
                           (keepHistory ? ", History" : "") + ")";
        if (logText) line += "\n  kept: " + keptText;
        appLog(line);
    };
    bool keeps = s_.cancelKeep.keep(std::move(offer), std::move(kept));
    if (keeps)
        appLog("cancelled after " + foundation::fixedDecimal(seconds, 1) +
               "s of audio: kept, transcribing it; nothing pasted");
    return keeps;
}

void DictationSession::showDiscarded(bool kept) {
    if (s_.settings.playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (s_.settings.showOverlay && !kept) {
        showNoticeLayout(std::nullopt);
        s_.bar.finish({DictationBar::Outcome::Kind::notice, "Cleared"}, 1.2);
    }
}

void DictationSession::discardBySpokenCancel(const std::string& phrase, const std::string& where,
                                             std::optional<std::vector<float>> samples,
                                             std::optional<std::string> text) {
    bool kept = false;
    if (state.isRecording()) {
        kept = cancelRecording(phrase);
    } else if (state.value == DictationState::Case::processing) {
        setState(DictationState::idle());
        if (samples && text) kept = keepCancelledRecording(std::move(*samples), std::move(text), phrase);
    }
    appLog("discarded by \"" + phrase + "\" (" + where + ")");
    showDiscarded(kept);
}

void DictationSession::applyEndAction(EndAction action, bool act) {
    const bool deleting = action == EndAction::deleteThat;
    const std::string phrase =
        lowerCased(commandWordDisplay(CommandWord::current())) + (deleting ? " delete that" : " undo that");
    if (!act) {
        discardBySpokenCancel(phrase, "final text", std::nullopt, std::nullopt);
        return;
    }
    if (state.value == DictationState::Case::processing) setState(DictationState::idle());
    auto front = s_.workspace.frontmostApplication();
    const bool overlay = s_.settings.showOverlay;
    if (deleting) {
        auto outcome = IdleSend::decide(now(), s_.delivery.lastDictation,
                                        front ? std::optional(front->processIdentifier) : std::nullopt);
        if (auto reason = IdleSend::undoReason(outcome)) {
            appLog(phrase + ": nothing deleted: " + *reason);
            if (overlay) s_.bar.finish({DictationBar::Outcome::Kind::notice, "Not deleted: " + *reason}, 3.0);
            else hideBarUnlessOutcome();
            return;
        }
    }
    if (!s_.paster.canPostKeys()) {
        appLog(phrase + ": nothing done: this desktop lets no keys be posted");
        hideBarUnlessOutcome();
        return;
    }
    const std::string frontName = front && front->localizedName ? *front->localizedName : "?";
    // A terminal has no undo key: its Ctrl+Z would suspend the running program.
    if (front && front->bundleIdentifier && appkit::isTerminalApplication(*front->bundleIdentifier)) {
        appLog(phrase + ": nothing undone: a terminal has no undo key (" + frontName + ")");
        hideBarUnlessOutcome();
        return;
    }
    s_.paster.undo(kUndoDelay);
    appLog(phrase + ": pressed ⌘Z in " + frontName);
    if (deleting) {
        s_.delivery.lastPaste.reset();
        s_.delivery.lastDictation.reset();
    }
    if (s_.settings.playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (overlay) {
        showNoticeLayout(std::nullopt);
        s_.bar.finish({DictationBar::Outcome::Kind::notice, deleting ? "Deleted" : "Undone"}, 1.2);
    } else {
        hideBarUnlessOutcome();
    }
}

}  // namespace quendra

// The dictation key's press and the hotkey monitor's smaller callbacks: cancel, Escape, the
// state text, the listening switch and Paste Last Dictation.
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/CancelKeep.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra {
namespace {

constexpr double kDoubleTapSeconds = 0.5;
constexpr double kFinishAfterTapSeconds = 0.3;
constexpr size_t kWarmUpSamples = 16000;  // one second of silence wakes the speech model
constexpr float kSelectionTimeout = 0.25f;

}  // namespace

void DictationSession::hotkeyPressed() {
    if (state == DictationState::recording(false) || state.value == DictationState::Case::processing) {
        bool ready = modelReady();
        appLog("hotkey pressed but ignored: app is " + state.description() + (ready ? "" : ", speech model not ready"));
        if (!ready) s_.application.beep();
        return;
    }
    if (state.isRecording()) {  // hands-free: a second tap within 0.5 s, or before the finish, cancels
        if (secondsSince(handsFreeAt) < kDoubleTapSeconds || finishPending) {
            cancelRecording("double-tap");
            return;
        }
        finishPending = true;
        pendingFinish = s_.dispatcher.mainLoop().postAfter(kFinishAfterTapSeconds, [weak = std::weak_ptr(self_)] {
            auto self = weak.lock();
            if (!self || !*self) return;
            (*self)->finishPending = false;
            (*self)->pendingFinish = {};
            (*self)->finishRecording("hotkey");
        });
        return;
    }
    if (reading_.goesOn()) {
        reading_.stopReading("hotkey");
        return;
    }
    if (s_.settings.modelStatus.get().kind == ModelStatus::Kind::failed && s_.loadSpeechModel) s_.loadSpeechModel();
    auto access = s_.hardware.microphoneAuthorization();
    if (access == coreaudio::AuthorizationStatus::restricted || access == coreaudio::AuthorizationStatus::denied) {
        microphoneAccessOff();
        return;
    }
    // The recorder never fails here: an opening that fails is reported by the microphone wait.
    s_.recorder.start(s_.settings.microphoneUID.get());
    pressedAt = now();
    if (s_.checkWatchedField) s_.checkWatchedField();
    s_.delivery.targetApp = s_.workspace.frontmostApplication();
    if (const auto& target = s_.delivery.targetApp; target && s_.primeBrowserAddress &&
        !s_.settings.siteProfiles.get().empty() && target->bundleIdentifier &&
        BrowserURL::browsers().contains(*target->bundleIdentifier))
        s_.primeBrowserAddress(target->processIdentifier);

    selection.reset();
    liveHeard.clear();
    startedByWake = wakeAfterSpeech = startedByLink = false;
    wakeAudioFrom.reset();
    wakeAudioCount = liveWakeAudio = 0;
    linkReceivedAt.reset();

    setState(DictationState::recording(false));
    micWait_.start();

    s_.cleaner.prewarm();
    s_.cleaner.paragraphCache().reset();
    startParagraphTimer();
    transcribeInBackground(std::vector<float>(kWarmUpSamples, 0.0f), [](DictationSession&, std::string) {});

    if (s_.settings.commandModeActive() && s_.languageModelAvailable && s_.languageModelAvailable()) {
        auto& mainLoop = s_.dispatcher.mainLoop();
        selectionQueue_->post([weak = std::weak_ptr(self_), &paster = s_.paster, &mainLoop] {
            auto read = paster.readSelection(kSelectionTimeout);
            std::optional<std::string> text;
            if (read.value == Paster::SelectionRead::Case::text) text = read.text;
            mainLoop.post([weak, text] {
                if (auto self = weak.lock(); self && *self) (*self)->noteSelection(text);
            });
        });
    }
    bool showsLiveText = s_.settings.liveText && s_.settings.showOverlay;
    if (showsLiveText || !s_.settings.activeFinishPhrase().empty() || !s_.settings.activeSendPhrase().empty())
        startLiveChecks();
}

void DictationSession::microphoneAccessOff() {
    appLog("hotkey pressed but microphone access is off");
    if (s_.updateMenu) s_.updateMenu();
    if (s_.settings.showOverlay) {
        auto front = s_.workspace.frontmostApplication();
        showNoticeLayout(front);
        s_.bar.finish({DictationBar::Outcome::Kind::failed, "Microphone access is off"});
    }
    if (!micGuideShown) {
        micGuideShown = true;
        if (s_.showMicrophoneGuide) s_.showMicrophoneGuide();
    }
}

void DictationSession::noteSelection(const std::optional<std::string>& text) {
    if (!state.isRecording() || !text) return;
    selection = text;
    s_.bar.markSelection();
}

void DictationSession::hotkeyCancelled() {
    if (state != DictationState::recording(false)) return;
    stopLiveTimers();
    s_.recorder.stop();
    s_.recorder.clear();  // nothing of it survives
    returnToRest();
}

void DictationSession::escapePressed() { cancelRecording("Esc"); }

bool DictationSession::cancelRecording(std::string_view reason) {
    cancelPendingFinish();
    if (reading_.goesOn()) reading_.stopReading(reason);
    if (!state.isRecording()) {
        if (s_.cancelKeep.closeNotice()) appLog("cancelled notice closed (" + std::string(reason) + ")");
        else hideBarUnlessOutcome();
        return false;
    }
    stopLiveTimers();
    auto samples = s_.recorder.stop();
    appLog("recording cancelled (" + std::string(reason) + ")");
    returnToRest();
    if (modelReady()) {
        s_.delivery.statusNote.reset();
        if (s_.updateMenu) s_.updateMenu();
    }
    return keepCancelledRecording(std::move(samples), std::nullopt, reason);
}

std::string DictationSession::hotkeyStateDescription() const {
    std::string text;
    switch (state.value) {
    case DictationState::Case::loading: text = "loading"; break;
    case DictationState::Case::idle: text = "idle"; break;
    case DictationState::Case::processing: text = "processing"; break;
    case DictationState::Case::recording: text = state.handsFree ? "recording (hands-free)" : "recording"; break;
    }
    return reading_.goesOn() ? text + ", reading" : text;
}

void DictationSession::toggleListening(WordNoticeBoard::ListeningSwitch source) {
    bool listening = !s_.settings.listenTest;
    s_.settings.listenTest.set(listening);
    appLog(std::string("wake phrase listening ") + (listening ? "on" : "off") + " (shortcut or menu)");
    if (state.value != DictationState::Case::idle) return;
    if (listening && MicRouter::wakeMicMissing(wakeState())) {
        showNoticeLayout(std::nullopt);
        s_.bar.showLiveText("No microphone it can use", DictationBar::plainTextKind);
        s_.bar.finish({DictationBar::Outcome::Kind::notice, "Power is paused"}, 2.2);
        return;
    }
    if (s_.notices.showListeningKeyTip(source, listening)) return;
    auto front = s_.workspace.frontmostApplication();
    showNoticeLayout(front);
    s_.bar.finish({DictationBar::Outcome::Kind::notice,
                   listening ? "Listening for “" + s_.settings.wakePhrase.get() + "”" : "Stopped listening"});
}

void DictationSession::pasteLast() {
    if (state.value != DictationState::Case::idle) {
        appLog("paste last dictation: not while dictating");
        return;
    }
    if (s_.cancelKeep.holdsKept()) {
        s_.cancelKeep.closeNotice();
        s_.cancelKeep.pasteAnyway();
        return;
    }
    s_.cancelKeep.closeNotice();
    auto text = lastText;
    if (!text && s_.newestHistoryText) text = s_.newestHistoryText();
    if (!text || text->empty()) {
        appLog("paste last dictation: nothing dictated yet");
        return;
    }
    if (s_.pasteLastDictation) s_.pasteLastDictation(*text);
}

}  // namespace quendra

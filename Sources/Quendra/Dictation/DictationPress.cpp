/*
 * Decides from the core's state what a press of the dictation key means, and starts a recording
 * when nothing else claims it. hotkeyPressed() is a chain of early returns whose order matters; a
 * press that passes them all reaches startRecording(). That sets the recorder going, clears what
 * the last recording left on the core, enters the recording state and then starts the microphone
 * wait and the other helpers. The selection is read on another queue and comes back to the main
 * loop through noteSelection().
 */
#include "Sources/Quendra/Dictation/DictationPress.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Dictation/DictationMicWait.hpp"
#include "Sources/Quendra/Dictation/DictationRead.hpp"
#include "Sources/Quendra/Dictation/DictationRelease.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra {
namespace {

constexpr size_t kWarmUpSamples = 16000;  // one second of silence wakes the speech model
constexpr float kSelectionTimeout = 0.25f;

}  // namespace

DictationPress::DictationPress(Services services) : s_(services) {}

void DictationPress::hotkeyPressed() {
    // Comes before the test below, which would otherwise refuse a press during processing. When
    // the hook has no finish to end it returns false, and the press is refused there.
    if (core_.state.value == DictationState::Case::processing && hooks.endFinishOnStop && hooks.endFinishOnStop()) {
        appLog("hotkey pressed: the finish is ended, not typed");
        return;
    }
    // The beep is kept for a model that is not ready; otherwise the refusal shows only in the log.
    if (core_.state == DictationState::recording(false) || core_.state.value == DictationState::Case::processing) {
        bool ready = core_.modelReady();
        appLog("hotkey pressed but ignored: app is " + core_.state.description() +
               (ready ? "" : ", speech model not ready"));
        if (!ready) s_.application.beep();
        return;
    }
    // A recording held with the key has returned above, so this one is hands-free and the press
    // ends or changes it like a tap.
    if (core_.state.isRecording()) {
        s_.release.tapWhileHandsFree();
        return;
    }
    // The press is spent on stopping the read; a second one is needed to record.
    if (s_.reading.goesOn()) {
        s_.reading.stopReading("hotkey");
        return;
    }
    auto& settings = core_.settings();
    // The load is asked for again, but the press does not wait for it and goes on to record.
    if (settings.modelStatus.get().kind == ModelStatus::Kind::failed && hooks.loadSpeechModel) hooks.loadSpeechModel();
    auto access = s_.hardware.microphoneAuthorization();
    // Only a clear refusal stops the press. An access not yet decided goes on to the recorder.
    if (access == coreaudio::AuthorizationStatus::restricted || access == coreaudio::AuthorizationStatus::denied) {
        microphoneAccessOff();
        return;
    }
    startRecording();
}

void DictationPress::startRecording() {
    auto& settings = core_.settings();
    // The recorder never fails here: an opening that fails is reported by the microphone wait.
    s_.recorder.start(settings.microphoneUID.get());
    core_.pressedAt = core_.now();
    if (hooks.checkWatchedField) hooks.checkWatchedField();
    auto& target = core_.targetApp();
    target = core_.workspace().frontmostApplication();
    if (target && hooks.primeBrowserAddress && !settings.siteProfiles.get().empty() && target->bundleIdentifier &&
        BrowserURL::browsers().contains(*target->bundleIdentifier))
        hooks.primeBrowserAddress(target->processIdentifier);

    // Leftovers of the last recording are cleared before the microphone wait starts, since its
    // first tick reads the wake flags and its announcement reads the link's time.
    core_.selection.reset();
    core_.liveHeard.clear();
    core_.startedByWake = core_.wakeAfterSpeech = core_.startedByLink = false;
    core_.wakeAudioFrom.reset();
    core_.wakeAudioCount = core_.liveWakeAudio = 0;
    core_.linkReceivedAt.reset();

    core_.setState(DictationState::recording(false));
    core_.paster().prepareToPaste();
    // A tick that finds the core not recording ends its watch, so the recording state has to be
    // set first.
    s_.micWait.start();
    s_.live.startParagraphPasses();
    // The recognised text is thrown away; the run matters only for waking the model.
    core_.transcribeInBackground(std::vector<float>(kWarmUpSamples, 0.0f), [](std::string) {});

    if (settings.commandModeActive() && core_.languageModelAvailable()) {
        auto& mainLoop = core_.dispatcher().mainLoop();
        // The other app may be slow to answer, so the read leaves the main loop. The worker uses
        // just the paster and the loop; this is touched back on the main loop, after the check
        // that the session still lives.
        core_.selectionQueue().post([this, alive = core_.lifetime(), &paster = core_.paster(), &mainLoop] {
            auto read = paster.readSelection(kSelectionTimeout);
            std::optional<std::string> text;
            if (read.value == Paster::SelectionRead::Case::text) text = read.text;
            mainLoop.post([this, alive, text] {
                if (!alive.expired()) noteSelection(text);
            });
        });
    }
    // The live checks are needed to show text or to listen for a spoken phrase. With no live text
    // on screen and both phrases empty they are not started.
    bool showsLiveText = settings.liveText && settings.showOverlay;
    if (showsLiveText || !settings.activeFinishPhrase().empty() || !settings.activeSendPhrase().empty())
        s_.live.start();
}

void DictationPress::microphoneAccessOff() {
    appLog("hotkey pressed but microphone access is off");
    core_.updateMenu();
    if (core_.settings().showOverlay) {
        auto front = core_.workspace().frontmostApplication();
        core_.showNoticeLayout(front);
        core_.bar().finish({DictationBar::Outcome::Kind::failed, "Microphone access is off"});
    }
    // The guide is asked for once in this object's life; later presses give just the log line and,
    // with the overlay on, the notice.
    if (!micGuideShown_) {
        micGuideShown_ = true;
        if (hooks.showMicrophoneGuide) hooks.showMicrophoneGuide();
    }
}

void DictationPress::noteSelection(const std::optional<std::string>& text) {
    // The answer may come after the recording has ended, and is then dropped.
    if (!core_.state.isRecording() || !text) return;
    core_.selection = text;
    core_.bar().markSelection();
}

void DictationPress::hotkeyCancelled() {
    // Only a recording held with the key is cancelled; one that has become hands-free goes on.
    if (core_.state != DictationState::recording(false)) return;
    s_.live.stopTimers();
    s_.live.recordingDiscarded();
    s_.recorder.stopAtOnce();
    s_.recorder.clear();  // nothing of it survives
    core_.returnToRest();
}

std::string DictationPress::hotkeyStateDescription() const {
    const auto& state = core_.state;
    std::string text;
    switch (state.value) {
    case DictationState::Case::loading: text = "loading"; break;
    case DictationState::Case::idle: text = "idle"; break;
    case DictationState::Case::processing: text = "processing"; break;
    case DictationState::Case::recording: text = state.handsFree ? "recording (hands-free)" : "recording"; break;
    }
    return s_.reading.goesOn() ? text + ", reading" : text;
}

}  // namespace quendra

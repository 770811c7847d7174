/*
 * Brings everything that shows or depends on the dictation state into line after a change: the
 * status icon, the menu, the bar, the busy flag and the work that waits for a dictation to end.
 * The caller passes the state it left, and core_.state must already hold the new one, since each
 * decision compares the two. What the recorder reports then decides which microphone the bar
 * explains and whether a headset is remembered for a read that follows. The listening switch also
 * lives here and answers on the same bar.
 */
#include "Sources/Quendra/Dictation/DictationRefresh.hpp"

#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/WakeListening.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/ReadAloud/ReadCallMode.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

constexpr double kFirstLookAfterReady = 4;
constexpr double kLookAfterDictation = 2;

// Processing counts as running, so recording to processing is not yet an end; the end comes once,
// when processing or a cancelled recording reaches rest.
bool isRunning(const DictationState& state) {
    return state.isRecording() || state.value == DictationState::Case::processing;
}

}  // namespace

DictationRefresh::DictationRefresh(Services services) : s_(services) {}

void DictationRefresh::refresh(DictationState previous) {
    refreshStatusIcon();
    core_.updateMenu();  // its head says what runs
    updateBar(previous);
    DictationCore::dictationBusy() = !core_.state.isAtRest();
    const bool ended = isRunning(previous) && core_.state.isAtRest();
    if (ended && s_.listener) s_.listener->ignoreSoFar();  // what was said so far was no wake
    if (ended) noteHeadsetDictation();
    // Asked on every refresh at rest, not just after a dictation, so a model is not swapped under
    // a running one.
    if (core_.state.isAtRest() && hooks.switchToPreparedModel) hooks.switchToPreparedModel();
    if (previous.value == DictationState::Case::loading && core_.state.value == DictationState::Case::idle &&
        core_.settings().onboarded)
        s_.notices.scheduleLook(kFirstLookAfterReady);
    if (ended) s_.notices.scheduleLook(kLookAfterDictation);
}

void DictationRefresh::refreshStatusIcon() {
    if (!hooks.setStatusIcon) return;
    int style = 0;
    switch (core_.state.value) {
    case DictationState::Case::recording: style = 2; break;
    case DictationState::Case::loading: style = 1; break;
    case DictationState::Case::idle: style = 0; break;
    case DictationState::Case::processing: style = 3; break;
    }
    const auto& settings = core_.settings();
    hooks.setStatusIcon(style, settings.onboarded && MicRouter::wakeMicMissing(wakeListening(settings, s_.router)));
}

// The chosen input wins; otherwise the recorder's device is looked up among the router's inputs.
// Empty when the recorder names no device or one the router doesn't list.
std::optional<MicInput> DictationRefresh::recordingInput(const std::optional<MicInput>& chosen) const {
    if (chosen) return chosen;
    // The order gives none (nothing of it connected, a closed lid), yet the recorder took the
    // desktop's default input.
    const auto uid = s_.recorder.state().deviceUID;
    if (!uid) return std::nullopt;
    const auto& inputs = s_.router.inputs();
    auto found = std::find_if(inputs.begin(), inputs.end(), [&](const MicInput& input) { return input.uid == *uid; });
    return found == inputs.end() ? std::nullopt : std::optional(*found);
}

void DictationRefresh::updateBar(DictationState previous) {
    if (core_.state.isAtRest()) {
        core_.hideBarUnlessOutcome();
        return;
    }
    if (core_.state.value == DictationState::Case::processing) {
        core_.bar().showProcessing(core_.modelReady() ? DictationBar::Stage::transcribing
                                                      : DictationBar::Stage::loadingModel);
        return;
    }
    auto& settings = core_.settings();
    if (!settings.showOverlay) return;
    // Recording to recording, such as a change of handsFree, updates the phase alone. Going on
    // would rebuild the bar and work out the microphone note again.
    if (previous.isRecording()) {
        core_.bar().showRecordingPhase(core_.state.handsFree);
        return;
    }
    const auto& current = s_.router.dictation();
    // Compared with the microphone of the last recording that got this far, so lastNotedMic_ must
    // be replaced after this call, or a change would never be seen. With the overlay off it keeps
    // its old value.
    auto note = MicRouter::micNote(lastNotedMic_, current, s_.router.inputs(), s_.router.bluetoothHeadsets());
    lastNotedMic_ = current;
    if (note) appLog("mic note on the bar: " + *note);
    std::optional<std::string> line;
    if (settings.showMicOnBar)
        line = MicRouter::reason(recordingInput(current), settings.microphoneUID, s_.router.inputs(), settings.micOrder,
                                 s_.router.bluetoothHeadsets());
    // The closures below refer to the recorder itself, not to this object, and are still called
    // after this method returns, so the recorder must outlive the bar's use of them.
    auto& recorder = s_.recorder;
    core_.bar().showRecording(core_.targetName(), core_.hotkeyName(), settings.liveText, note, line,
                         [&recorder] { return recorder.state().level; });
    core_.bar().showAppIcon(core_.barIcon(core_.targetApp()));
    if (core_.keyIsTheDesktops()) core_.bar().markDesktopKey();
    core_.bar().setQuality([&recorder] { return recorder.state().reading; });
    core_.bar().setSpeakingClock([&recorder] { return recorder.state().speakingSeconds; });
    if (hooks.firstUseReady && !hooks.firstUseReady()) core_.bar().markGettingReady();
}

void DictationRefresh::noteHeadsetDictation() {
    auto uid = s_.recorder.state().deviceUID;
    // Without a device the earlier headset record stays as it was; a known device that is unlisted
    // or not Bluetooth clears it below.
    if (!uid || uid->empty()) return;
    const auto& inputs = s_.router.inputs();
    auto input = std::find_if(inputs.begin(), inputs.end(), [&](const MicInput& each) { return each.uid == *uid; });
    if (input == inputs.end() || !isBluetoothTransport(input->transport)) {
        core_.lastHeadsetDictation.reset();
        return;
    }
    // Stamped with the time of the dictation's end, so a read can tell how recent it was.
    core_.lastHeadsetDictation = DictationCore::HeadsetDictation{*uid, input->name, core_.now()};
    if (ReadCallMode::bridgesToRead(true, core_.readWarmAsked, core_.settings().readPhraseActive()))
        s_.readCallHold.hold(*uid, input->name, ReadCallMode::kBridgeSeconds);
}

void DictationRefresh::toggleListening(WordNoticeBoard::ListeningSwitch source) {
    auto& settings = core_.settings();
    bool listening = !settings.listenTest;
    // Saved before the state is checked, so the switch works during a dictation too and just the
    // answer on the bar is left out. The microphone check below also needs the new value.
    settings.listenTest.set(listening);
    appLog(std::string("wake phrase listening ") + (listening ? "on" : "off") + " (shortcut or menu)");
    if (core_.state.value != DictationState::Case::idle) return;
    if (listening && MicRouter::wakeMicMissing(wakeListening(settings, s_.router))) {
        core_.showNoticeLayout(std::nullopt);
        core_.bar().showLiveText("No microphone it can use", DictationBar::plainTextKind);
        core_.bar().finish({DictationBar::Outcome::Kind::notice, "Listener paused"}, 2.2);
        return;
    }
    // When the tip was shown it takes the place of the usual notice.
    if (s_.notices.showListeningKeyTip(source, listening)) return;
    auto front = core_.workspace().frontmostApplication();
    core_.showNoticeLayout(front);
    core_.bar().finish({DictationBar::Outcome::Kind::notice,
                       listening ? "Listening for “" + settings.wakePhrase.get() + "”" : "Stopped listening"});
}

}  // namespace quendra

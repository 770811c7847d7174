// The refresh after every change of the dictation state: the status icon, the bar, the
// dictation-busy flag, and the duties of the moment a dictation starts or ends (the headset
// kept open for a read, a prepared newer speech model, the word notices looking again).
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/ReadAloud/ReadCallMode.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

constexpr double kFirstLookAfterReady = 4;
constexpr double kLookAfterDictation = 2;

bool isRunning(const DictationState& state) {
    return state.isRecording() || state.value == DictationState::Case::processing;
}

}  // namespace

void DictationSession::refreshBar(DictationState previous) {
    refreshStatusIcon();
    updateBar(previous);
    dictationBusy() = !state.isAtRest();
    const bool ended = isRunning(previous) && state.isAtRest();
    if (ended && s_.listener) s_.listener->ignoreSoFar();  // what was said so far was no wake
    if (ended) noteHeadsetDictation();
    if (state.isAtRest() && s_.switchToPreparedModel) s_.switchToPreparedModel();
    if (previous.value == DictationState::Case::loading && state.value == DictationState::Case::idle &&
        s_.settings.onboarded)
        s_.notices.scheduleLook(kFirstLookAfterReady);
    if (ended) s_.notices.scheduleLook(kLookAfterDictation);
}

void DictationSession::refreshStatusIcon() {
    if (!s_.setStatusIcon) return;
    int style = 0;
    switch (state.value) {
    case DictationState::Case::recording: style = 2; break;
    case DictationState::Case::loading: style = 1; break;
    case DictationState::Case::idle: style = 0; break;
    case DictationState::Case::processing: style = 3; break;
    }
    s_.setStatusIcon(style, s_.settings.onboarded && MicRouter::wakeMicMissing(wakeState()));
}

void DictationSession::updateBar(DictationState previous) {
    if (state.isAtRest()) {
        hideBarUnlessOutcome();
        return;
    }
    if (state.value == DictationState::Case::processing) {
        s_.bar.showProcessing(modelReady() ? DictationBar::Stage::transcribing : DictationBar::Stage::loadingModel);
        return;
    }
    auto& settings = s_.settings;
    if (!settings.showOverlay) return;
    if (previous.isRecording()) {
        s_.bar.showRecordingPhase(state.handsFree);
        return;
    }
    const auto& current = s_.router.dictation();
    auto note = MicRouter::micNote(lastNotedMic_, current, s_.router.inputs(), s_.router.bluetoothHeadsets());
    lastNotedMic_ = current;
    if (note) appLog("mic note on the bar: " + *note);
    std::optional<std::string> line;
    if (settings.showMicOnBar)
        line = MicRouter::reason(current, settings.microphoneUID, s_.router.inputs(), settings.micOrder,
                                 s_.router.bluetoothHeadsets());
    auto& recorder = s_.recorder;
    s_.bar.showRecording(targetName(), hotkeySymbol(), settings.liveText, note, line,
                         [&recorder] { return recorder.state().level; });
    s_.bar.showAppIcon(barIcon(targetApp()));
    s_.bar.setQuality([&recorder] { return recorder.state().reading; });
    s_.bar.setSpeakingClock([&recorder] { return recorder.state().speakingSeconds; });
    if (s_.firstUseReady && !s_.firstUseReady()) s_.bar.markGettingReady();
}

void DictationSession::noteHeadsetDictation() {
    auto uid = s_.recorder.state().deviceUID;
    if (!uid || uid->empty()) return;
    const auto& inputs = s_.router.inputs();
    auto input = std::find_if(inputs.begin(), inputs.end(), [&](const MicInput& each) { return each.uid == *uid; });
    if (input == inputs.end() || !isBluetoothTransport(input->transport)) {
        lastHeadsetDictation.reset();
        return;
    }
    lastHeadsetDictation = HeadsetDictation{*uid, input->name, now()};
    if (ReadCallMode::bridgesToRead(true, readWarmAsked, s_.settings.readPhraseActive()))
        s_.readCallHold.hold(*uid, input->name, ReadCallMode::kBridgeSeconds);
}

}  // namespace quendra

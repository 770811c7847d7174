#include "Sources/Quendra/Dictation/DictationSession.hpp"

namespace quendra {

// The parts name one another by reference; each only stores the references it is given until
// the session is made.
DictationSession::DictationSession(const Services& s)
    : core_({s.dispatcher, s.settings, s.workspace, s.bar, s.delivery, s.cleaner, s.paster, s.transcribe,
             s.modelReady, s.languageModelAvailable, s.updateMenu, s.hearsKeys}),
      refresh_({core_, s.recorder, s.router, s.readCallHold, s.notices, s.listener, s.setStatusIcon,
                s.switchToPreparedModel, s.firstUseReady}),
      micWait_({core_, s.recorder, s.hardware, s.router, s.readCallHold, s.listener, s.sounds, s.notices, live_}),
      reading_({core_, s.speaker, s.readCallHold, s.newestReply, s.listener, s.readingVoice}),
      live_({core_, s.recorder, s.sounds, s.listener, release_, wake_, s.liveLineFits, s.prewarmVoice}),
      release_({core_, s.recorder, s.sounds, s.cancelKeep, live_, reading_, s.listener, s.shiftHeld,
                s.finishDictation, s.pasteLastDictation, s.newestHistoryText}),
      press_({core_, s.application, s.hardware, s.recorder, micWait_, live_, release_, reading_, s.loadSpeechModel,
              s.showMicrophoneGuide, s.checkWatchedField, s.primeBrowserAddress}),
      wake_({core_, s.recorder, s.sounds, s.speaker, s.listener, press_, live_, release_, reading_, s.appendHistory,
             s.prewarmVoice}) {
    core_.stateChanged = [this](DictationState previous) { refresh_.refresh(previous); };
}

}  // namespace quendra

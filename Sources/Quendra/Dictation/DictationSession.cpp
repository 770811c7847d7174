/*
 * Builds one dictation session by handing each part the shared core, the services it uses and the
 * other parts it calls. Members are made in the header's declaration order, so micWait_ receives
 * live_, and live_ receives release_ and wake_, before those exist; a part's constructor must not
 * call through them.
 */
#include "Sources/Quendra/Dictation/DictationSession.hpp"

namespace quendra {

// The parts name one another by reference; each only stores the references it is given until
// the session is made.
DictationSession::DictationSession(const Ground& g)
    : core_({g.parts.desktop().dispatcher, g.settings, g.parts.desktop().workspace, g.views.bar, g.parts.delivery,
             g.parts.cleaner, g.parts.paster, g.transcribe}),
      refresh_({core_, g.parts.recorder, g.router, g.parts.readCallHold, g.views.notices, g.listener}),
      micWait_({core_, g.parts.recorder, g.parts.desktop().hardware, g.router, g.parts.readCallHold, g.listener,
                g.views.sounds, g.views.notices, live_}),
      reading_({core_, g.views.speaker, g.parts.readCallHold, g.parts.newestReply, g.listener}),
      live_({core_, g.parts.recorder, g.views.sounds, g.listener, release_, wake_}),
      release_({core_, g.parts.recorder, g.views.sounds, g.views.cancelKeep, live_, reading_, g.listener}),
      press_({core_, g.parts.desktop().application, g.parts.desktop().hardware, g.parts.recorder, micWait_, live_,
              release_, reading_}),
      wake_({core_, g.parts.recorder, g.views.sounds, g.views.speaker, g.listener, press_, live_, release_, reading_}) {
    // Set once every part exists, so no refresh runs on a half-made session. The hook captures
    // this, which the deleted copying keeps valid.
    core_.stateChanged = [this](DictationState previous) { refresh_.refresh(previous); };
}

}  // namespace quendra

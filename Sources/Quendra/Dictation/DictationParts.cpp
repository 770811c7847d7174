#include "Sources/Quendra/Dictation/DictationParts.hpp"

#include "Platform/Foundation/Clock.hpp"

namespace quendra {

DictationParts::DictationParts(DictationDesktop desktop)
    : recorder(desktop.hardware, desktop.dispatcher, desktop.defaults),
      readCallHold(desktop.hardware, desktop.dispatcher, "read call mode", "the read"),
      enhanced(desktop.accessibility, desktop.workspace),
      paster({desktop.pasteboard, desktop.keyboard, desktop.accessibility, desktop.workspace, desktop.dispatcher,
              desktop.sleep, desktop.primarySelection},
             enhanced, desktop.log),
      browserFocus(desktop.accessibility),
      delivery({desktop.workspace, desktop.accessibility, desktop.pasteboard, desktop.dispatcher,
                desktop.ownProcessIdentifier, desktop.isSettingsWindowKey, desktop.raiseSettingsWindow,
                desktop.updateMenu},
               paster, browserFocus, desktop.log),
      newestReply({desktop.accessibility, enhanced,
                   [&clock = desktop.dispatcher.clock()] { return clock.monotonicSeconds(); }, desktop.sleep}),
      d_(std::move(desktop)) {}

DictationSession::Services DictationParts::services(Settings& settings, MicRouter& router, const DictationViews& views) {
    return {d_.workspace, d_.application, d_.accessibility, d_.hardware, d_.dispatcher, settings, recorder, router,
            readCallHold, cleaner, paster, delivery, views.bar, views.sounds, views.notices, views.speaker,
            views.cancelKeep, newestReply};
}

}  // namespace quendra

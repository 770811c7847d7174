/*
 * Builds the recorder, the paster, the delivery and their helpers over one desktop, then reports
 * key presses anywhere to the delivery.
 */
#include "Sources/Quendra/Dictation/DictationParts.hpp"

#include "Platform/Foundation/Clock.hpp"

namespace quendra {

// Members are initialised in the order they are declared, and d_ comes after the parts, so they
// take what they need before desktop is moved from. Declaring d_ earlier would leave them reading
// emptied functions.
DictationParts::DictationParts(DictationDesktop desktop)
    : recorder(desktop.hardware, desktop.dispatcher, desktop.defaults),
      readCallHold(desktop.hardware, desktop.dispatcher, "read call mode", "the read"),
      enhanced(desktop.accessibility, desktop.workspace),
      paster({desktop.pasteboard, desktop.keyboard, desktop.accessibility, desktop.workspace, desktop.dispatcher,
              desktop.sleep, desktop.primarySelection},
             enhanced, desktop.log),
      browserFocus(desktop.accessibility),
      delivery({desktop.workspace, desktop.accessibility, desktop.pasteboard, desktop.dispatcher,
                desktop.ownProcessIdentifier, [] { return false; }, [] {}, desktop.updateMenu},
               paster, browserFocus, desktop.log),
      newestReply({desktop.accessibility, enhanced,
                   [&clock = desktop.dispatcher.clock()] { return clock.monotonicSeconds(); }, desktop.sleep}),
      d_(std::move(desktop)) {
    // The token is declared after delivery and so is destroyed before it, which matters because
    // the callback uses delivery.
    editKeys_ = d_.keyboard.addGlobalMonitor(appkit::eventMask(appkit::EventType::keyDown),
                                             [this](const appkit::Event& event) { delivery.keyTyped(event.keyCode); });
}

}  // namespace quendra

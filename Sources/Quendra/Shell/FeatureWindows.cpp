/*
 * Connects the history and transcription windows to the application's services, along with the
 * Privacy page, captions and the saved window frame. Both windows are reset before they are
 * configured, so configuring again starts afresh.
 */
#include "Sources/Quendra/Shell/FeatureWindows.hpp"

#include "Sources/Quendra/History/HistoryWindow.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"

namespace quendra::FeatureWindows {

void configure(Services services) {
    HistoryWindow::reset();
    TranscribeWindow::reset();
    HistoryWindow::configure(
        {{services.history, services.settings, services.pasteboard, services.panels, services.mainLoop,
          [] { SettingsView::open(SettingsTab::privacy); }, std::move(services.openQuickStart)},
         [](const std::string& text, QWidget* parent) -> QWidget* { return new Caption(text, parent); },
         [&defaults = services.defaults](QWidget& window) {
             // The capture binds to the store itself, not to the by-value `services` parameter, so
             // it stays usable after configure returns, as long as the store lives.
             SavedWindowFrame::keep(window, defaults, "QuendraHistory");
         }});
    TranscribeWindow::configure({services.job, services.pasteboard, services.panels});
}

void forget() {
    HistoryWindow::reset();
    TranscribeWindow::reset();
}

}  // namespace quendra::FeatureWindows

/*
 * Replaces the board's three do-nothing view callbacks, so that a pressed button reaches the
 * static openers of the settings and shortcut windows.
 */
#include "Sources/Quendra/Shell/WordNoticeViews.hpp"

#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

namespace quendra {

void connectWordNoticeViews(BarWordNoticeBoard& board, SettingsHighlight& highlight) {
    board.views.openDictionarySettings = [] { SettingsView::open(SettingsTab::dictionary); };
    // Captured by reference, so the highlight must outlive every later call of this callback.
    board.views.highlightSetting = [&highlight](const std::string& anchor, double seconds) {
        highlight.flash(anchor, seconds);
    };
    board.views.showShortcuts = [] { ShortcutSheetView::showWindow(); };
}

}  // namespace quendra

#pragma once
// What the word notices' buttons open, connected to the views: See my words and the settings
// link open Settings at the Dictionary page (the link also lights up the automatic-addition
// row), All shortcuts the shortcuts window. The launch connects the board once.
namespace quendra {

class BarWordNoticeBoard;
class SettingsHighlight;

void connectWordNoticeViews(BarWordNoticeBoard& board, SettingsHighlight& highlight);

}  // namespace quendra

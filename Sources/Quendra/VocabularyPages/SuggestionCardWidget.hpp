#pragma once
// The suggestion card and the empty word list's box as Qt widgets. Private to this folder.
#include <functional>

class QWidget;

namespace quendra {

class SuggestionCard;

// None when there are no open suggestions (no card, no space). The buttons call the card, whose
// actions store the lists; the page redraws from the settings' change.
QWidget* makeSuggestionCard(SuggestionCard& card, bool compact, QWidget* parent);

// "Teach Quendra your words": the example, "Add Word" and "Import from File…".
QWidget* makeDictionaryEmptyBox(std::function<void()> add, std::function<void()> importFile, QWidget* parent);

}  // namespace quendra

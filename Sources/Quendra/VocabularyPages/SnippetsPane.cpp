/*
 * Edits the stored snippets by copying the list, changing the copy and assigning it back, so the
 * setting sees one complete new value per operation. Ticks are kept apart from the snippets, as a
 * set of ids that is never stored in the settings. Deleting is the one operation that asks first.
 */
#include "Sources/Quendra/VocabularyPages/SnippetsPane.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {

void SnippetsSettings::appeared() {
    if (settings_.snippets.get().empty()) add();
}

void SnippetsSettings::add() {
    auto snippets = settings_.snippets.get();
    snippets.push_back(Snippet{});  // a fresh id, no cue, no text
    settings_.snippets = std::move(snippets);
}

// An id that is not in the list changes no snippet, but the list is still assigned. `setText`
// works the same way.
void SnippetsSettings::setTrigger(const foundation::UUID& id, std::string trigger) {
    auto snippets = settings_.snippets.get();
    for (auto& snippet : snippets)
        if (snippet.id == id) snippet.trigger = trigger;
    settings_.snippets = std::move(snippets);
}

void SnippetsSettings::setText(const foundation::UUID& id, std::string text) {
    auto snippets = settings_.snippets.get();
    for (auto& snippet : snippets)
        if (snippet.id == id) snippet.text = text;
    settings_.snippets = std::move(snippets);
}

void SnippetsSettings::setChecked(const foundation::UUID& id, bool ticked) {
    if (ticked)
        checked_.insert(id);
    else
        checked_.erase(id);
}

std::string SnippetsSettings::deleteTitle() const {
    if (checked_.size() == 1) return "Delete 1 Checked Snippet";
    return "Delete " + std::to_string(checked_.size()) + " Checked Snippets";
}

std::string SnippetsSettings::confirmationTitle() const {
    if (checked_.size() == 1) return "Delete 1 snippet?";
    return "Delete " + std::to_string(checked_.size()) + " snippets?";
}

void SnippetsSettings::deleteChecked() {
    if (checked_.empty()) return;
    appkit::Alert alert{confirmationTitle(), "This can't be undone.", {"Delete", "Cancel"}, appkit::AlertStyle::warning, 1};
    // The answer is the index of the button: 0 is "Delete", and any other value leaves both the
    // list and the ticks alone.
    if (panels_.runModal(alert) != 0) return;
    // Read after the question is answered, so the list as it stands now is filtered.
    auto snippets = settings_.snippets.get();
    std::erase_if(snippets, [&](const Snippet& s) { return checked_.count(s.id) > 0; });
    settings_.snippets = std::move(snippets);
    checked_.clear();
}

}  // namespace quendra

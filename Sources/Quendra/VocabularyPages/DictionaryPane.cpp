/*
 * Holds the state and actions behind the dictionary page, without any widgets. The words
 * themselves stay in the settings; this class adds what belongs to the page: query, notice,
 * selection, open sheets and the words marked for removal. Actions change that state first and
 * then call changed(), so the listener sees a finished state. Removals from the sheet, the
 * keyboard and the context menu all pass through confirmRemoval, which asks before anything is
 * deleted.
 */
#include "Sources/Quendra/VocabularyPages/DictionaryPane.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/ChooseWordList.hpp"
#include "Sources/Quendra/Vocabulary/WordList.hpp"
#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

#include <algorithm>

namespace quendra {

DictionarySettings::DictionarySettings(Settings& settings, appkit::Panels& panels, foundation::MainLoop& mainLoop)
    : settings_(settings), panels_(panels), mainLoop_(mainLoop) {}

// The pending timer captures this, so it must not fire after the object is gone.
DictionarySettings::~DictionarySettings() { noticeExpiry_.invalidate(); }

void DictionarySettings::changed() {
    if (onChange_) onChange_();
}

void DictionarySettings::storeDictionary(std::vector<DictionaryEntry> dictionary) {
    settings_.dictionary = std::move(dictionary);
}

std::optional<DictionaryEntry> DictionarySettings::entry(const foundation::UUID& id) const {
    const auto& dictionary = settings_.dictionary.get();
    auto found = std::find_if(dictionary.begin(), dictionary.end(), [&](const auto& e) { return e.id == id; });
    if (found == dictionary.end()) return std::nullopt;
    return *found;
}

void DictionarySettings::setQuery(std::string query) {
    query_ = std::move(query);
    changed();
}

// Shows a notice for noticeSeconds. The previous timer is stopped first, or it would clear the new
// text too early. An empty notice starts no timer.
void DictionarySettings::setNotice(std::string notice) {
    noticeExpiry_.invalidate();
    notice_ = std::move(notice);
    if (!notice_.empty())
        noticeExpiry_ = mainLoop_.postAfter(noticeSeconds, [this] {
            notice_.clear();
            changed();
        });
    changed();
}

std::vector<DictionaryEntry> DictionarySettings::shownEntries() const {
    return DictionaryEdits::filtered(settings_.dictionary.get(), query_);
}

// A notice takes the place of the word count until it expires.
std::string DictionarySettings::headerCaption() const {
    if (!notice_.empty()) return notice_;
    return DictionaryEdits::countCaption(static_cast<int64_t>(shownEntries().size()),
                                         static_cast<int64_t>(settings_.dictionary.get().size()), !query_.empty());
}

// A notice shows the header even on a compact page or with no words, as its caption is where the
// notice appears.
bool DictionarySettings::showsHeader(bool compact) const {
    if (!notice_.empty()) return true;
    return !settings_.dictionary.get().empty() && !compact;
}

// Empty unless there are words and the query hides them all.
std::string DictionarySettings::noMatchText() const {
    if (settings_.dictionary.get().empty() || !shownEntries().empty()) return {};
    return "No words match \u201c" + query_ + "\u201d.";
}

bool DictionarySettings::canExport() const { return !settings_.dictionary.get().empty(); }

WordSheetItem DictionarySettings::newWordItem() { return {foundation::UUID(), {}}; }

// The entry's own id goes into the draft, marking it as an edit; the first id is new and belongs
// to the sheet.
WordSheetItem DictionarySettings::editItem(const DictionaryEntry& entry) {
    return {foundation::UUID(), {entry.term, entry.heardForms(), "", entry.id}};
}

void DictionarySettings::openNewWord() {
    sheet_ = newWordItem();
    changed();
}

// Does nothing for an id that has left the dictionary.
void DictionarySettings::openEditor(const foundation::UUID& id) {
    auto found = entry(id);
    if (!found) return;
    sheet_ = editItem(*found);
    changed();
}

void DictionarySettings::sheetSaved(std::vector<DictionaryEntry> dictionary) {
    storeDictionary(std::move(dictionary));
    sheet_.reset();
    changed();
}

void DictionarySettings::sheetCancelled() {
    sheet_.reset();
    changed();
}

void DictionarySettings::sheetDeleted() {
    // Copied before the reset destroys the draft. The sheet is closed first, so the question
    // doesn't compete with it.
    auto editing = sheet_ ? sheet_->draft.editing : std::nullopt;
    sheet_.reset();
    changed();
    if (editing) confirmRemoval({*editing});
}

void DictionarySettings::openBulk() {
    bulkOpen_ = true;
    changed();
}

void DictionarySettings::bulkCancelled() {
    bulkOpen_ = false;
    changed();
}

void DictionarySettings::addSeveral(std::string_view text) {
    auto parsed = parseWordList(text, settings_.dictionary.get());
    auto dictionary = settings_.dictionary.get();
    dictionary.insert(dictionary.end(), parsed.entries.begin(), parsed.entries.end());
    storeDictionary(std::move(dictionary));
    std::string notice = "Added " + wordAmount(parsed.entries.size());
    if (parsed.skipped > 0) notice += ", skipped " + std::to_string(parsed.skipped);
    if (parsed.tooLong > 0) notice += ", left out " + std::to_string(parsed.tooLong) + " too long";
    // Cleared before setNotice, which reports the change; otherwise the page could still see a
    // request for the sheet. With 2 skipped and 1 too long, the notice ends in ", skipped 2, left
    // out 1 too long."
    bulkOpen_ = false;
    setNotice(notice + ".");
}

void DictionarySettings::importWordList() {
    auto chosen = chooseWordList(panels_);
    if (!chosen) return;
    auto imported = importWordListText(chosen->text, chosen->fileName, settings_.dictionary.get(), chosen->refusal);
    // Stored only when text was read; a refused file changes no words but still gets its notice.
    if (chosen->text) storeDictionary(std::move(imported.dictionary));
    setNotice(imported.notice);
}

void DictionarySettings::exportWordList() {
    appkit::FilePanelOptions options;
    options.types = {"txt"};
    options.proposedName = "Quendra dictionary.txt";
    auto file = panels_.runSavePanel(options);
    if (!file) return;
    // The qualifier is needed because this method has the same name and hides the free function.
    setNotice(quendra::exportWordList(*file, settings_.dictionary.get()));
}

std::string DictionarySettings::removalTitle() const {
    if (removing_.size() == 1)
        if (auto found = entry(*removing_.begin())) return "Remove \u201c" + found->term + "\u201d?";
    return "Remove " + std::to_string(removing_.size()) + " words?";
}

void DictionarySettings::confirmRemoval(Ids ids) {
    if (ids.empty()) return;
    // Marked before the alert is built, because removalTitle reads this set. Button 0 is "Remove";
    // any other answer just clears the marks.
    removing_ = std::move(ids);
    changed();
    appkit::Alert alert{removalTitle(), "This can't be undone.", {"Remove", "Cancel"}, appkit::AlertStyle::warning, 1};
    if (panels_.runModal(alert) == 0) removeMarked();
    removing_.clear();
    changed();
}

void DictionarySettings::removeMarked() {
    auto dictionary = settings_.dictionary.get();
    std::erase_if(dictionary, [&](const DictionaryEntry& e) { return removing_.count(e.id) > 0; });
    storeDictionary(std::move(dictionary));
    // Deleted words must leave the selection too, or later commands would act on ids that no
    // longer exist.
    for (const auto& id : removing_) selection_.erase(id);
    removing_.clear();
    changed();
}

void DictionarySettings::deleteCommand() { confirmRemoval(selection_); }

// One known id gives "Edit…" and "Remove", three ids give "Remove 3 Words", and none gives an
// empty menu.
std::vector<DictionarySettings::ContextItem> DictionarySettings::contextMenu(const Ids& ids) const {
    std::vector<ContextItem> items;
    if (ids.size() == 1 && entry(*ids.begin())) items.push_back({"Edit\u2026", ContextItem::Action::edit});
    if (ids.size() == 1) items.push_back({"Remove", ContextItem::Action::remove});
    if (ids.size() > 1) items.push_back({"Remove " + std::to_string(ids.size()) + " Words", ContextItem::Action::remove});
    return items;
}

void DictionarySettings::chooseContextItem(const ContextItem& item, const Ids& ids) {
    if (item.action == ContextItem::Action::edit && ids.size() == 1) return openEditor(*ids.begin());
    if (item.action == ContextItem::Action::remove) confirmRemoval(ids);
}

// With several words selected there is no single one to open, so nothing happens.
void DictionarySettings::primaryAction(const Ids& ids) {
    if (ids.size() == 1) openEditor(*ids.begin());
}

}  // namespace quendra

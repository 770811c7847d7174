/*
 * Keeps the working state of the two sheets and hands results back without storing anything
 * itself. In WordSheet, typed text waits as pending until it is split into chips, and a save turns
 * the draft into a whole new dictionary or a problem text. BulkSheet works out its summary afresh
 * from the box's text at each call, so the button's title and its enabled state agree. Splitting,
 * counting and saving are left to DictionaryEdits.
 */
#include "Sources/Quendra/VocabularyPages/WordSheet.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/SettingsWindow/ChooseWordList.hpp"
#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

#include <algorithm>

namespace quendra {
namespace {

// Strips spaces and tabs but not line breaks. For "  Zorblat " the first kept index is 2 and the
// last 8, so 7 characters remain. The result points into the argument's text and must not outlive
// it.
std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void WordSheet::setTerm(std::string term) {
    draft_.term = std::move(term);
    problem_.clear();
}

void WordSheet::setPending(std::string pending) {
    draft_.pending = std::move(pending);
    if (draft_.pending.find_first_of(",\n\r") != std::string::npos) addPendingChips();
}

void WordSheet::addPendingChips() {
    for (auto& piece : DictionaryEdits::heardList(draft_.pending)) {
        // Compares with the list as it grows, so repeats within one paste are dropped too, and the
        // spelling that came first stays.
        const bool listed = std::any_of(draft_.heard.begin(), draft_.heard.end(), [&](const std::string& chip) {
            return unicode::equalIgnoringCase(chip, piece);
        });
        if (!listed) draft_.heard.push_back(std::move(piece));
    }
    draft_.pending.clear();
}

void WordSheet::removeChip(const std::string& text) { std::erase(draft_.heard, text); }

std::optional<std::vector<DictionaryEntry>> WordSheet::submitHeard() {
    // A field holding only spaces or tabs counts as empty, so Return saves.
    if (trimmedBlanks(draft_.pending).empty()) return saveWord();
    addPendingChips();
    return std::nullopt;
}

std::optional<std::vector<DictionaryEntry>> WordSheet::saveWord() {
    auto result = DictionaryEdits::save(draft_, dictionary_);
    if (auto* problem = std::get_if<DictionaryEdits::Problem>(&result)) {
        problem_ = problem->text;
        return std::nullopt;
    }
    return std::get<DictionaryEdits::Saved>(std::move(result)).dictionary;
}

std::string WordSheet::termNote() const {
    if (!problem_.empty()) return problem_;
    return isEditing() ? std::string() : std::string(addHint);
}

std::string WordSheet::heardExplanation() const {
    return "What Quendra writes by mistake when you say \u201c" + std::string(trimmedBlanks(draft_.term)) +
           "\u201d. Each one is replaced with your spelling.";
}

std::string BulkSheet::statusLine() const {
    // An import problem hides the count until a later import succeeds; typing or cancelling the
    // file panel does not clear it.
    if (!importProblem_.empty()) return importProblem_;
    auto summary = DictionaryEdits::bulkSummary(text_, existing_).text;
    return summary.empty() ? " " : summary;
}

std::string BulkSheet::addTitle() const {
    return DictionaryEdits::addButtonTitle(DictionaryEdits::bulkSummary(text_, existing_).newWords);
}

bool BulkSheet::canAdd() const { return DictionaryEdits::bulkSummary(text_, existing_).newWords > 0; }

void BulkSheet::importWordList(appkit::Panels& panels) {
    auto chosen = chooseWordList(panels);
    if (!chosen) return;
    if (!chosen->text) {
        importProblem_ = unreadableWordListNotice(chosen->fileName, chosen->refusal);
        return;
    }
    importProblem_.clear();
    // Without the line break the last typed word and the first imported one would run together,
    // "alpha" and "beta" into "alphabeta".
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    text_ += *chosen->text;
}

}  // namespace quendra

#pragma once
// The word sheet's and the bulk sheet's state and rules, without a display: the working copy of
// one word with its heard-as chips, and the text box of many words with its preview. The sheets
// (DictionarySheets) draw them; the Dictionary page stores what they hand back.
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <optional>
#include <string>
#include <vector>

namespace appkit {
class Panels;
}

namespace quendra {

// One opening of the word sheet: a fresh id each time, and the draft it starts from.
struct WordSheetItem {
    foundation::UUID id;
    DictionaryEdits::Draft draft;
};

class WordSheet {
public:
    WordSheet(DictionaryEdits::Draft draft, std::vector<DictionaryEntry> dictionary)
        : draft_(std::move(draft)), dictionary_(std::move(dictionary)) {}

    const DictionaryEdits::Draft& draft() const { return draft_; }
    const std::string& problem() const { return problem_; }
    bool isEditing() const { return draft_.editing.has_value(); }

    // The term field; any change clears the problem.
    void setTerm(std::string term);
    // The heard-as field; a comma or a line break in it turns it into chips at once.
    void setPending(std::string pending);
    // The pending text's pieces become chips (one equal ignoring case is not added twice).
    void addPendingChips();
    void removeChip(const std::string& text);  // every chip exactly equal to it
    // Return in the heard-as field: with text, chips and no save (nothing); when empty, the save.
    std::optional<std::vector<DictionaryEntry>> submitHeard();
    // The whole new dictionary, or nothing with the problem set.
    std::optional<std::vector<DictionaryEntry>> saveWord();

    std::string title() const { return isEditing() ? "Edit word" : "Add a word"; }
    std::string saveTitle() const { return isEditing() ? "Save" : "Add Word"; }
    // Under the term field: the problem, else (adding) the hint, else nothing.
    std::string termNote() const;
    // Under the chips when editing: the explanation quoting the trimmed term.
    std::string heardExplanation() const;
    std::string heardPlaceholder() const { return draft_.heard.empty() ? "e.g. cooper netties" : ""; }

    static constexpr const char* addHint = "Type it exactly as you want it written, with capitals.";

private:
    DictionaryEdits::Draft draft_;
    std::vector<DictionaryEntry> dictionary_;
    std::string problem_;
};

class BulkSheet {
public:
    explicit BulkSheet(std::vector<DictionaryEntry> existing) : existing_(std::move(existing)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& importProblem() const { return importProblem_; }

    // The preview under the box (a blank for nothing), the add button and whether it works.
    std::string statusLine() const;
    std::string addTitle() const;
    bool canAdd() const;
    // "Import from File…": the file's words go at the end of the box, or the problem is set.
    void importWordList(appkit::Panels& panels);

private:
    std::vector<DictionaryEntry> existing_;
    std::string text_;
    std::string importProblem_;
};

}  // namespace quendra

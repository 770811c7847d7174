/*
 * Derives all the card shows from the settings at the moment of each call and keeps no copy, so
 * the answers follow the lists as they change. The question, header button and height all come
 * from the number of rows.
 */
#include "Sources/Quendra/VocabularyPages/SuggestionCard.hpp"

#include "Sources/Quendra/Learner/Watcher.hpp"
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

SuggestionActions SuggestionActions::of(Learner::Watcher& learner) {
    // Both handlers hold the learner by reference, so it must outlive the actions and their
    // copies.
    return {[&learner](const DictionarySuggestion& s) { learner.acceptSuggestion(s); },
            [&learner](const DictionarySuggestion& s) { learner.dismissSuggestion(s); }};
}

std::vector<SuggestionCard::Row> SuggestionCard::rows() const {
    const auto& dictionary = settings_.dictionary.get();
    std::vector<Row> rows;
    for (auto& suggestion : DictionaryEdits::openSuggestions(settings_.suggestions.get())) {
        const bool isNew = DictionaryEdits::kind(suggestion, dictionary) == DictionaryEdits::SuggestionKind::newWord;
        // Worked out while `suggestion` is still whole; the next line moves it into the row.
        std::string note = DictionaryEdits::suggestionNote(suggestion, dictionary);
        rows.push_back({std::move(suggestion), isNew ? "New word" : "Already in your list", std::move(note)});
    }
    return rows;
}

std::string SuggestionCard::question() const {
    return DictionaryEdits::correctedWordsQuestion(static_cast<int64_t>(rows().size()));
}

std::optional<std::string> SuggestionCard::headerButton() const {
    const size_t count = rows().size();
    if (count == 2) return "Add Both";
    if (count >= 3) return "Add All";
    return std::nullopt;
}

std::optional<int> SuggestionCard::scrollHeight(bool compact) const {
    if (rows().size() < 4) return std::nullopt;
    return compact ? 93 : 159;
}

void SuggestionCard::addAll() {
    // `rows()` returns its own list, which lasts for the whole loop, so `accept` may change the
    // settings without disturbing the iteration.
    for (const auto& row : rows()) actions_.accept(row.suggestion);
}

}  // namespace quendra

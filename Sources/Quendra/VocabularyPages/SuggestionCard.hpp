#pragma once
// The card of words learned from the user's corrections, as plain values: its rows (the open
// suggestions, newest first), their badges and notes, the header's question and button, and
// the scrolling height of a long card. "Add" and "Ignore" go to the correction learner, which
// stores both lists at once.
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class Settings;

namespace Learner {
class Watcher;
}

// What the card's buttons run: the learner's `acceptSuggestion` and `dismissSuggestion`.
struct SuggestionActions {
    std::function<void(const DictionarySuggestion&)> accept;
    std::function<void(const DictionarySuggestion&)> dismiss;
    static SuggestionActions of(Learner::Watcher& learner);
};

class SuggestionCard {
public:
    struct Row {
        DictionarySuggestion suggestion;
        std::string badge;  // "New word" or "Already in your list"
        std::string note;
    };

    SuggestionCard(const Settings& settings, SuggestionActions actions) : settings_(settings), actions_(std::move(actions)) {}

    std::vector<Row> rows() const;  // none: no card
    std::string question() const;
    // "Add Both" for two rows, "Add All" for three or more, nothing for one.
    std::optional<std::string> headerButton() const;
    // With four rows or more they scroll inside this height; nothing below four.
    std::optional<int> scrollHeight(bool compact) const;

    void add(const DictionarySuggestion& suggestion) { actions_.accept(suggestion); }
    void ignore(const DictionarySuggestion& suggestion) { actions_.dismiss(suggestion); }
    // "Add All"/"Add Both": every row shown, in order, each from the lists the one before stored.
    void addAll();

private:
    const Settings& settings_;
    SuggestionActions actions_;
};

}  // namespace quendra

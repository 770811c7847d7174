#pragma once
// The rules behind the dictionary editor and learned suggestions: finding a term, how a
// suggestion relates to the dictionary and the note of its card, accepting and dismissing it,
// splitting typed heard-as text, saving a word draft and the texts of the list and the cards.
// Pure functions over the current lists; the callers store what they return.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quendra::DictionaryEdits {

// The word sheet's working copy.
struct Draft {
    std::string term;
    std::vector<std::string> heard;  // chips, in the order added
    std::string pending;             // heard-as text not yet turned into chips
    std::optional<foundation::UUID> editing;  // the entry being edited; none for a new word
    bool operator==(const Draft&) const = default;
};

enum class SuggestionKind { newWord, addsHeardAs, alreadyKnown };

// Saving a draft gives the whole new dictionary, or the problem to show in the sheet.
struct Saved {
    std::vector<DictionaryEntry> dictionary;
    bool operator==(const Saved&) const = default;
};
struct Problem {
    std::string text;
    bool operator==(const Problem&) const = default;
};
using SaveResult = std::variant<Saved, Problem>;

struct Accepted {
    std::vector<DictionaryEntry> dictionary;
    std::vector<DictionarySuggestion> suggestions;
};

// The entries whose term or a heard form holds the trimmed query (case and accents ignored),
// A to Z by term; all of them for a blank query.
std::vector<DictionaryEntry> filtered(const std::vector<DictionaryEntry>& entries, std::string_view query);
// The first entry whose term, trimmed of blanks, equals `term` trimmed, ignoring case.
std::optional<size_t> termIndex(std::string_view term, const std::vector<DictionaryEntry>& entries);
bool listsHeard(std::string_view heard, const DictionaryEntry& entry);
SuggestionKind kind(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary);
std::string suggestionNote(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary);
std::string correctedWordsQuestion(int64_t count);
std::string countCaption(int64_t shown, int64_t total, bool searching);

// The dictionary with the suggestion's word or heard form, and the suggestions without it.
Accepted accept(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary,
                const std::vector<DictionarySuggestion>& suggestions);
std::vector<DictionarySuggestion> dismiss(const foundation::UUID& id, const std::vector<DictionarySuggestion>& suggestions);
// Not dismissed, latest `lastSeen` first (a stable order).
std::vector<DictionarySuggestion> openSuggestions(const std::vector<DictionarySuggestion>& suggestions);
// Pieces between commas and line breaks, trimmed of blanks, empty ones dropped.
std::vector<std::string> heardList(std::string_view text);
SaveResult save(const Draft& draft, const std::vector<DictionaryEntry>& entries);

// The bulk sheet's preview: how many new words its text adds and the line saying so.
struct BulkSummary {
    int64_t newWords = 0;
    std::string text;
    bool operator==(const BulkSummary&) const = default;
};
BulkSummary bulkSummary(std::string_view text, const std::vector<DictionaryEntry>& dictionary);
std::string addButtonTitle(int64_t count);

}  // namespace quendra::DictionaryEdits

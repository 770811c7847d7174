#pragma once
// Corrections turned into counts on suggestions, and a word corrected the same way twice into a
// dictionary entry by itself; taking such an addition back when its word turns out to be part
// of a longer phrase the user corrected, and when the user undoes it. Pure functions of the
// lists; the callers store the lists they get back.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Learning/Corrections.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra::DictionaryAutoAdd {

// A word that went into the dictionary by itself.
struct AddedWord {
    std::string term;
    std::string heard;  // trimmed; empty for a capitals-only fix
    foundation::Date at;
    bool operator==(const AddedWord&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static AddedWord fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

// What counting did with one correction, kept for the watch in memory.
struct Counted {
    Learner::Correction correction;
    bool counted = false;  // a suggestion was made or bumped
    std::optional<DictionarySuggestion> before;  // the suggestion before this correction bumped it
    std::optional<AddedWord> added;              // the word this correction put in the dictionary
    bool operator==(const Counted&) const = default;
};

struct CountResult {
    std::vector<DictionaryEntry> dictionary;
    std::vector<DictionarySuggestion> suggestions;
    std::vector<AddedWord> added;
    std::vector<Counted> countedSoFar;  // the whole watch's records
    std::vector<Learner::Correction> takenBack;
};

struct Lists {
    std::vector<DictionaryEntry> dictionary;
    std::vector<DictionarySuggestion> suggestions;
};

// Counts the corrections of one look: those counted earlier in the watch are skipped, earlier
// one-word corrections now part of a longer correction are taken back first.
CountResult count(const std::vector<Learner::Correction>& corrections, const std::vector<Counted>& countedSoFar,
                  const std::vector<DictionaryEntry>& dictionary, const std::vector<DictionarySuggestion>& suggestions,
                  bool autoAdd, foundation::Date now);
// Counts every correction given.
CountResult countCore(const std::vector<Learner::Correction>& corrections, const std::vector<DictionaryEntry>& dictionary,
                      const std::vector<DictionarySuggestion>& suggestions, bool autoAdd, foundation::Date now);
Lists takeBack(const Counted& counted, const std::vector<DictionaryEntry>& dictionary,
               const std::vector<DictionarySuggestion>& suggestions);
std::vector<DictionaryEntry> removeAdded(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary);
// The user undid the addition: it leaves the dictionary and waits as a suggestion that is never
// added by itself again. `now` stamps the suggestion.
Lists undo(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary,
           const std::vector<DictionarySuggestion>& suggestions, foundation::Date now);
bool isStillInDictionary(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary);

}  // namespace quendra::DictionaryAutoAdd

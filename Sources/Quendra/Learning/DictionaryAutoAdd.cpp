/*
 * Turns corrections into suggestion counts and, on the second sighting while `autoAdd` is on, into
 * dictionary entries. countCore does the counting and writes one Counted record per correction,
 * with enough of the former state to reverse that step. count wraps it for repeated looks within
 * one watch: it drops corrections already recorded, unwinds through takeBack those swallowed by a
 * longer correction, and only then counts the rest. The records must be passed back in the order
 * count returned them, because unwinding runs from the newest to the oldest. The lists come in by
 * const reference and go out as new values.
 */
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"

#include <algorithm>

namespace quendra::DictionaryAutoAdd {

namespace {

using Learner::Correction;

// The first entry with the term, ignoring case (untrimmed).
std::optional<size_t> entryIndex(const std::string& term, const std::vector<DictionaryEntry>& dictionary) {
    for (size_t i = 0; i < dictionary.size(); ++i)
        if (unicode::equalIgnoringCase(dictionary[i].term, term)) return i;
    return std::nullopt;
}

// The first suggestion with the term (ignoring case) and exactly the heard form.
std::optional<size_t> suggestionIndex(const std::string& term, const std::string& heard,
                                      const std::vector<DictionarySuggestion>& suggestions) {
    // The heard form is compared with its case, so "Kwen dra" and "kwen dra" for one term are two
    // suggestions, each with its own count.
    for (size_t i = 0; i < suggestions.size(); ++i)
        if (unicode::equalIgnoringCase(suggestions[i].term, term) && suggestions[i].heard == heard) return i;
    return std::nullopt;
}

std::vector<std::string> lowerWords(const std::string& text) { return unicode::splitAtWhitespace(unicode::lowercased(text)); }

bool containsRun(const std::vector<std::string>& words, const std::vector<std::string>& run) {
    // An empty run would match at the start of any non-empty list, which is why absorbs turns
    // empty parts away before it gets here.
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// Whether the fresh correction `whole` holds the earlier one `part` as a run of its words.
bool absorbs(const Correction& whole, const Correction& part) {
    const auto partHeard = lowerWords(part.heard), partTerm = lowerWords(part.term);
    const auto wholeHeard = lowerWords(whole.heard), wholeTerm = lowerWords(whole.term);
    // A capitals-only correction has an empty heard form and is therefore never absorbed.
    if (partHeard.empty() || partTerm.empty()) return false;
    // The whole must have more words in total, so two corrections of the same length never absorb
    // each other. With part "net" to "Nets" (1 + 1 = 2) and whole "cube net ease" to "Cube Nets"
    // (3 + 2 = 5), 2 < 5 passes and both runs are found.
    if (partHeard.size() + partTerm.size() >= wholeHeard.size() + wholeTerm.size()) return false;
    return containsRun(wholeHeard, partHeard) && containsRun(wholeTerm, partTerm);
}

template <class T>
bool holds(const std::vector<T>& list, const T& item) {
    // Uses the item type's own ==, so a Counted record matches only if its flag and its snapshots
    // are equal too, not just its correction.
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

void AddedWord::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("term").value(term);
    writer.key("heard").value(heard);
    writer.key("at").dateValue(at);
    writer.endObject();
}

AddedWord AddedWord::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // The values are placed by position: their order must follow the fields of AddedWord, and the
    // keys must stay those that writeJSON writes.
    return {string(object, "term"), string(object, "heard"), date(object, "at")};
}

CountResult count(const std::vector<Correction>& corrections, const std::vector<Counted>& countedSoFar,
                  const std::vector<DictionaryEntry>& dictionary, const std::vector<DictionarySuggestion>& suggestions,
                  bool autoAdd, foundation::Date now) {
    // Corrections not yet recorded in this watch, each kept once even if the look lists it twice.
    // Without this, looking again at the same text would count as a second sighting and add the
    // word.
    std::vector<Correction> fresh;
    for (const auto& correction : corrections) {
        const bool seen = std::any_of(countedSoFar.begin(), countedSoFar.end(),
                                      [&](const Counted& record) { return record.correction == correction; });
        if (!seen && !holds(fresh, correction)) fresh.push_back(correction);
    }
    // A record is taken back only if its correction is gone from the current look and a fresh one
    // absorbs it. A correction that has merely disappeared keeps its count.
    std::vector<Counted> takenBack;
    for (const auto& record : countedSoFar) {
        if (holds(corrections, record.correction)) continue;
        if (std::any_of(fresh.begin(), fresh.end(), [&](const Correction& whole) { return absorbs(whole, record.correction); }))
            takenBack.push_back(record);
    }
    Lists lists{dictionary, suggestions};
    // Newest first, because each record holds the suggestion as it was just before its own bump.
    // Two records can concern one suggestion, as terms match in any capitals, and the oldest
    // snapshot has to be the last one restored.
    for (auto record = takenBack.rbegin(); record != takenBack.rend(); ++record)
        lists = takeBack(*record, lists.dictionary, lists.suggestions);

    CountResult result = countCore(fresh, lists.dictionary, lists.suggestions, autoAdd, now);
    std::vector<Counted> kept;
    // The remaining old records stay ahead of the new ones, which preserves the counting order
    // that the reverse walk above relies on in the next look.
    for (const auto& record : countedSoFar)
        if (!holds(takenBack, record)) kept.push_back(record);
    kept.insert(kept.end(), result.countedSoFar.begin(), result.countedSoFar.end());
    result.countedSoFar = std::move(kept);
    for (const auto& record : takenBack) result.takenBack.push_back(record.correction);
    return result;
}

CountResult countCore(const std::vector<Correction>& corrections, const std::vector<DictionaryEntry>& dictionary,
                      const std::vector<DictionarySuggestion>& suggestions, bool autoAdd, foundation::Date now) {
    CountResult result{dictionary, suggestions, {}, {}, {}};
    for (const auto& correction : corrections) {
        // Looks in `result.dictionary`, not in the parameter, so a word added by an earlier
        // correction of this same call is already known here.
        if (auto entry = entryIndex(correction.term, result.dictionary);
            entry && (correction.heard.empty() || DictionaryEdits::listsHeard(correction.heard, result.dictionary[*entry]))) {
            // Recorded with `counted` false: later looks skip the correction, and takeBack leaves
            // the lists alone for it.
            result.countedSoFar.push_back(Counted{correction, false, std::nullopt, std::nullopt});
            continue;
        }
        size_t index;
        if (auto found = suggestionIndex(correction.term, correction.heard, result.suggestions)) {
            index = *found;
            DictionarySuggestion& suggestion = result.suggestions[index];
            // The snapshot has to be copied before the bump below, since it is what takeBack puts
            // back.
            result.countedSoFar.push_back(Counted{correction, true, suggestion, std::nullopt});
            suggestion.count += 1;
            suggestion.lastSeen = now;
            // Sightings that can lead to an addition are tallied apart from `count` and only while
            // `autoAdd` is on. A suggestion with `count` 5 from earlier and no `newSightings` goes
            // to 6 and 1, and is added only at the next sighting.
            if (autoAdd) suggestion.newSightings = suggestion.newSightings.value_or(0) + 1;
        } else {
            result.countedSoFar.push_back(Counted{correction, true, std::nullopt, std::nullopt});
            DictionarySuggestion made;
            made.term = correction.term;
            made.heard = correction.heard;
            made.count = 1;
            made.lastSeen = now;
            if (autoAdd) made.newSightings = 1;
            result.suggestions.push_back(std::move(made));
            index = result.suggestions.size() - 1;
        }
        // A copy, not a reference: the suggestion list is replaced below while the term and heard
        // form are still needed.
        const DictionarySuggestion suggestion = result.suggestions[index];
        if (!autoAdd || suggestion.dismissed || suggestion.keepAsSuggestion == true ||
            suggestion.newSightings.value_or(0) < 2)
            continue;
        // Must be asked before accept, after which the term would be in the dictionary and no
        // longer be a new word.
        const auto kind = DictionaryEdits::kind(suggestion, result.dictionary);
        auto accepted = DictionaryEdits::accept(suggestion, result.dictionary, result.suggestions);
        result.dictionary = std::move(accepted.dictionary);
        result.suggestions = std::move(accepted.suggestions);
        // accept appends an entry in exactly the newWord case, so back() is that entry. An
        // existing entry that only gained a heard form is not marked, and removeAdded will not
        // delete it.
        if (kind == DictionaryEdits::SuggestionKind::newWord) result.dictionary.back().autoAdded = true;
        AddedWord word{suggestion.term, unicode::trimmedSpaces(suggestion.heard), now};
        result.added.push_back(word);
        result.countedSoFar.back().added = word;
    }
    return result;
}

Lists takeBack(const Counted& counted, const std::vector<DictionaryEntry>& dictionary,
               const std::vector<DictionarySuggestion>& suggestions) {
    Lists lists{dictionary, suggestions};
    if (!counted.counted) return lists;
    if (counted.added) lists.dictionary = removeAdded(*counted.added, lists.dictionary);
    // Usually finds nothing after an automatic addition, because accept dropped the suggestion.
    // The snapshot, for instance with `newSightings` 1, is then appended again at the end of the
    // list.
    auto found = suggestionIndex(counted.correction.term, counted.correction.heard, lists.suggestions);
    if (found) {
        if (counted.before)
            lists.suggestions[*found] = *counted.before;
        else
            lists.suggestions.erase(lists.suggestions.begin() + static_cast<std::ptrdiff_t>(*found));
    } else if (counted.before) {
        lists.suggestions.push_back(*counted.before);
    }
    return lists;
}

std::vector<DictionaryEntry> removeAdded(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary) {
    auto result = dictionary;
    auto index = entryIndex(word.term, result);
    if (!index) return result;
    DictionaryEntry& entry = result[*index];
    std::vector<std::string> remaining;
    // An empty heard form matches none of the listed ones, so all of them remain. Otherwise "cube
    // or net ease, cooper netties" without "cooper netties" becomes "cube or net ease".
    for (auto& form : entry.heardForms())
        if (word.heard.empty() || !unicode::equalIgnoringCase(form, word.heard)) remaining.push_back(std::move(form));
    // The entry goes only if it was added automatically and has no heard form left; an entry of
    // the user's stays, even with an empty list.
    if (entry.autoAdded == true && remaining.empty())
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(*index));
    else
        entry.soundsLike = unicode::joined(remaining, ", ");
    return result;
}

Lists undo(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary,
           const std::vector<DictionarySuggestion>& suggestions, foundation::Date now) {
    Lists lists{removeAdded(word, dictionary), suggestions};
    if (auto found = suggestionIndex(word.term, word.heard, lists.suggestions)) {
        DictionarySuggestion& suggestion = lists.suggestions[*found];
        suggestion.dismissed = false;
        // Stops countCore from promoting the suggestion again, however many sightings follow.
        suggestion.keepAsSuggestion = true;
        suggestion.lastSeen = now;
    } else {
        DictionarySuggestion kept;
        kept.term = word.term;
        kept.heard = word.heard;
        // The old suggestion and its count are gone after the addition; 2 is the fewest sightings
        // that lead to one.
        kept.count = 2;
        kept.lastSeen = now;
        kept.keepAsSuggestion = true;
        lists.suggestions.push_back(std::move(kept));
    }
    return lists;
}

// A later edit can leave the term but drop the heard form, which counts as no longer present. A
// capitals-only word needs just its term.
bool isStillInDictionary(const AddedWord& word, const std::vector<DictionaryEntry>& dictionary) {
    auto index = entryIndex(word.term, dictionary);
    if (!index) return false;
    return word.heard.empty() || DictionaryEdits::listsHeard(word.heard, dictionary[*index]);
}

}  // namespace quendra::DictionaryAutoAdd

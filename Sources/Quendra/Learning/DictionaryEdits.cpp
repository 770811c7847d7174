/*
 * Answers the questions of the dictionary editor and of the suggestion cards from the lists passed
 * in. termIndex and listsHeard decide what counts as the same word or heard form, and kind,
 * accept, save and bulkSummary build on them so that a card's note, the result of accepting it and
 * the checks in the sheet agree. Typed text goes through heardList, which splits it into forms,
 * while bulk text goes line by line beside parseWordList. Heard forms are stored as one string
 * joined with ", ", so a form can't contain a comma itself.
 */
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"

#include "Platform/Unicode/TextComparison.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/WordList.hpp"

#include <algorithm>

namespace quendra::DictionaryEdits {

namespace {

// Counts of 0 and 1 add nothing to the note; 3 gives ", 3 times".
std::string timesSuffix(int64_t count) { return count >= 2 ? ", " + std::to_string(count) + " times" : ""; }

bool isLineBreak(char32_t c) {
    // The range covers line feed, vertical tab, form feed and carriage return; the others are next
    // line and the Unicode line and paragraph separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The pieces between line breaks (a carriage return and line feed count as one), empty ones
// dropped.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    for (char32_t c : unicode::codePoints(text)) {
        if (!isLineBreak(c)) {
            // A carriage return ends the piece, and the line feed after it finds the piece empty
            // and adds nothing, so the pair needs no handling of its own.
            unicode::appendUTF8(piece, c);
        } else if (!piece.empty()) {
            out.push_back(std::move(piece));
            // A moved-from string has unspecified contents, so it is cleared before the next line
            // is gathered.
            piece.clear();
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::string counted(int64_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<DictionaryEntry> filtered(const std::vector<DictionaryEntry>& entries, std::string_view query) {
    const std::string wanted = unicode::trimmedWhitespace(query);
    std::vector<DictionaryEntry> shown;
    for (const auto& entry : entries) {
        auto forms = entry.heardForms();
        // With the term placed in front of the heard forms, a single search covers both.
        forms.insert(forms.begin(), entry.term);
        if (wanted.empty() || std::any_of(forms.begin(), forms.end(), [&](const std::string& form) {
                return unicode::containsIgnoringCaseAndDiacritics(form, wanted);
            }))
            shown.push_back(entry);
    }
    // Entries whose terms compare as equal keep their dictionary order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return unicode::standardLess(a.term, b.term); });
    return shown;
}

std::optional<size_t> termIndex(std::string_view term, const std::vector<DictionaryEntry>& entries) {
    const std::string wanted = unicode::trimmedSpaces(term);
    for (size_t i = 0; i < entries.size(); ++i)
        if (unicode::equalIgnoringCase(unicode::trimmedSpaces(entries[i].term), wanted)) return i;
    return std::nullopt;
}

bool listsHeard(std::string_view heard, const DictionaryEntry& entry) {
    // `heard` is compared as given, without trimming. kind and accept trim it first, so that "
    // cooper netties " matches a listed "cooper netties".
    const auto forms = entry.heardForms();
    return std::any_of(forms.begin(), forms.end(),
                       [&](const std::string& form) { return unicode::equalIgnoringCase(form, heard); });
}

// Uses the same term lookup and the same trimming as accept, so newWord means that accept will
// append an entry, addsHeardAs that it will extend one, and alreadyKnown that it leaves the
// dictionary unchanged. An empty heard form with a known term is alreadyKnown, even if the
// capitals differ.
SuggestionKind kind(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary) {
    auto index = termIndex(suggestion.term, dictionary);
    if (!index) return SuggestionKind::newWord;
    const std::string heard = unicode::trimmedSpaces(suggestion.heard);
    if (heard.empty() || listsHeard(heard, dictionary[*index])) return SuggestionKind::alreadyKnown;
    return SuggestionKind::addsHeardAs;
}

std::string suggestionNote(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary) {
    const std::string quoted = "\"" + suggestion.heard + "\"";
    switch (kind(suggestion, dictionary)) {
        case SuggestionKind::newWord:
            return (suggestion.heard.empty() ? std::string("You fixed its capitals")
                                             : "You changed " + quoted + " to this") +
                   timesSuffix(suggestion.count);
        case SuggestionKind::addsHeardAs:
            return "Adds " + quoted + " to how it's heard";
        case SuggestionKind::alreadyKnown:
            return suggestion.heard.empty() ? "Nothing to add: it's already spelled this way"
                                            : "Nothing to add: " + quoted + " is already listed";
    }
    // The switch returns for every enumerator; this only gives the function a value on the path
    // after it.
    return {};
}

std::string correctedWordsQuestion(int64_t count) {
    if (count == 1) return "You corrected 1 word after dictating. Add it?";
    return "You corrected " + std::to_string(count) + " words after dictating. Add them?";
}

std::string countCaption(int64_t shown, int64_t total, bool searching) {
    // The noun follows the total, not the number shown: 0 of 1 gives "0 of 1 word".
    if (searching)
        return std::to_string(shown) + " of " + std::to_string(total) + (total == 1 ? " word" : " words");
    return total == 1 ? "1 word" : std::to_string(total) + " words, A to Z";
}

Accepted accept(const DictionarySuggestion& suggestion, const std::vector<DictionaryEntry>& dictionary,
                const std::vector<DictionarySuggestion>& suggestions) {
    Accepted result{dictionary, {}};
    const std::string heard = unicode::trimmedSpaces(suggestion.heard);
    if (auto index = termIndex(suggestion.term, dictionary)) {
        DictionaryEntry& entry = result.dictionary[*index];
        // Without this check, accepting a form that is already listed in other capitals would list
        // it twice. The suggestion is dropped below in either case.
        if (!heard.empty() && !listsHeard(heard, entry)) {
            auto forms = entry.heardForms();
            forms.push_back(heard);
            // Splitting and joining again also evens out the separators: "cube or net ease,k
            // eights" plus "cooper netties" becomes "cube or net ease, k eights, cooper netties".
            entry.soundsLike = unicode::joined(forms, ", ");
        }
    } else {
        DictionaryEntry entry;
        entry.term = suggestion.term;
        entry.soundsLike = heard;
        result.dictionary.push_back(std::move(entry));
    }
    for (const auto& other : suggestions)
        if (other.id != suggestion.id) result.suggestions.push_back(other);
    return result;
}

std::vector<DictionarySuggestion> dismiss(const foundation::UUID& id, const std::vector<DictionarySuggestion>& suggestions) {
    auto result = suggestions;
    // The suggestion is marked and not removed. Later corrections still find it and raise its
    // count, but countCore won't promote it and openSuggestions hides it. An unknown id changes
    // nothing.
    for (auto& suggestion : result)
        if (suggestion.id == id) suggestion.dismissed = true;
    return result;
}

std::vector<DictionarySuggestion> openSuggestions(const std::vector<DictionarySuggestion>& suggestions) {
    std::vector<DictionarySuggestion> open;
    for (const auto& suggestion : suggestions)
        if (!suggestion.dismissed) open.push_back(suggestion);
    std::stable_sort(open.begin(), open.end(),
                     [](const auto& a, const auto& b) { return a.lastSeen > b.lastSeen; });
    return open;
}

std::vector<std::string> heardList(std::string_view text) {
    std::vector<std::string> forms;
    std::string piece;
    // Closes the current piece. It also runs once after the loop, because the last piece has no
    // separator behind it.
    auto finish = [&] {
        std::string form = unicode::trimmedSpaces(piece);
        if (!form.empty()) forms.push_back(std::move(form));
        piece.clear();
    };
    for (char32_t c : unicode::codePoints(text)) {
        if (c == U',' || isLineBreak(c))
            finish();
        else
            unicode::appendUTF8(piece, c);
    }
    finish();
    return forms;
}

SaveResult save(const Draft& draft, const std::vector<DictionaryEntry>& entries) {
    const std::string term = unicode::trimmedWhitespace(draft.term);
    if (term.empty()) return Problem{"Type the word or phrase first."};
    auto existing = termIndex(term, entries);
    // For a new word `editing` is empty and differs from any id, so every match is a clash. When
    // editing, a match with the entry itself passes, which allows a change of capitals only.
    if (existing && draft.editing != entries[*existing].id)
        return Problem{"\"" + entries[*existing].term + "\" is already in your list."};

    // Chips come before the pending text, so when a form is given twice the chip's spelling and
    // position win.
    std::vector<std::string> candidates = draft.heard;
    for (auto& form : heardList(draft.pending)) candidates.push_back(std::move(form));
    std::vector<std::string> kept;
    for (const auto& candidate : candidates)
        for (auto& form : heardList(candidate)) {
            auto same = [&](const std::string& other) { return unicode::equalIgnoringCase(other, form); };
            if (!unicode::equalIgnoringCase(form, term) && std::none_of(kept.begin(), kept.end(), same))
                kept.push_back(std::move(form));
        }
    const std::string soundsLike = unicode::joined(kept, ", ");

    auto dictionary = entries;
    if (draft.editing) {
        auto edited = std::find_if(dictionary.begin(), dictionary.end(),
                                   [&](const DictionaryEntry& entry) { return entry.id == *draft.editing; });
        if (edited != dictionary.end()) {
            // Changed in place, so the entry keeps its id, its position and its `autoAdded` mark.
            edited->term = term;
            edited->soundsLike = soundsLike;
            return Saved{std::move(dictionary)};
        }
    }
    // Reached for a new word, and also when the edited entry is no longer in the list: the draft
    // is then saved as a new entry with an id of its own instead of being lost.
    DictionaryEntry entry;
    entry.term = term;
    entry.soundsLike = soundsLike;
    dictionary.push_back(std::move(entry));
    return Saved{std::move(dictionary)};
}

BulkSummary bulkSummary(std::string_view text, const std::vector<DictionaryEntry>& dictionary) {
    std::vector<std::string> kept;
    for (auto& line : lines(text))
        if (!unicode::trimmedSpaces(line).empty()) kept.push_back(std::move(line));
    if (kept.empty()) return {};
    const auto parsed = parseWordList(text, dictionary);
    std::vector<std::string> newTerms;
    for (const auto& entry : parsed.entries) newTerms.push_back(unicode::lowercased(entry.term));
    std::vector<std::string> countedNew, skipped;
    for (const auto& line : kept) {
        const size_t colon = line.find(':');
        // A colon takes precedence over a comma: "tindal: ting dal, tin dal" gives "tindal" and
        // "Tindal, ting dal" gives "Tindal". With neither, find returns npos and the whole line is
        // the word.
        const std::string word = unicode::trimmedSpaces(line.substr(0, colon != std::string::npos ? colon : line.find(',')));
        // A line such as ": ting dal" has no word; it is included in the line total but is neither
        // new nor skipped.
        if (word.empty()) continue;
        const std::string lower = unicode::lowercased(word);
        const bool isNew = std::find(newTerms.begin(), newTerms.end(), lower) != newTerms.end();
        // Only the first line with a new term counts as new. A repeat in any capitals joins the
        // skipped words, as do terms the parser did not return.
        if (isNew && std::find(countedNew.begin(), countedNew.end(), lower) == countedNew.end())
            countedNew.push_back(lower);
        else
            skipped.push_back(word);
    }
    const auto newWords = static_cast<int64_t>(parsed.entries.size());
    std::string summary = counted(static_cast<int64_t>(kept.size()), "line", "lines") + ": " +
                          counted(newWords, "new word", "new words") + ".";
    if (skipped.size() == 1)
        summary += termIndex(skipped.front(), dictionary)
                       ? " \"" + skipped.front() + "\" is already in your list, so it will be skipped."
                       : " \"" + skipped.front() + "\" is in the box twice, so it's added once.";
    else if (skipped.size() > 1)
        summary += " " + std::to_string(skipped.size()) + " are already in your list or repeated, so they will be skipped.";
    return {newWords, summary};
}

std::string addButtonTitle(int64_t count) {
    if (count == 0) return "Add Words";
    if (count == 1) return "Add 1 Word";
    return "Add " + std::to_string(count) + " Words";
}

}  // namespace quendra::DictionaryEdits

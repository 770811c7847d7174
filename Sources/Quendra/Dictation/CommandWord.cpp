/*
 * Finds the command word in force and converts between it and the built-in word "power". The word
 * comes from an override or else from the settings. Spoken words that begin with it, or with a
 * known mishearing, are rewritten to begin with "power", and phrases written with one command word
 * can be rewritten for another.
 */
#include "Sources/Quendra/Dictation/CommandWord.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <algorithm>

namespace quendra {

// Only the first word of the setting counts. A missing or wordless setting falls back to the older
// word.
std::string commandWordDisplay(const std::optional<std::string>& text) {
    if (!text) return std::string(kOlderCommandWord);
    auto words = splitWords(*text);
    if (words.empty()) return std::string(kOlderCommandWord);
    return unicode::uppercasingFirstCharacter(words.front());
}

namespace CommandWord {

// Returns a reference to one static value, so what is written through it holds for later calls of
// current.
std::optional<std::string>& override() {
    static std::optional<std::string> value;
    return value;
}

std::string current(const KeyValueStore& defaults) {
    if (override()) return commandWordDisplay(override());
    return commandWordDisplay(defaults.string("commandWord"));
}

std::string current() { return current(UserDefaultsStore::standard()); }

Variants Variants::of(std::string_view word) {
    std::string key = wordKey(word);
    if (key == "power") return {{"tower", "hour", "powell"}, {"tower"}, {"hour"}, {"powell"},
                                {"our", "how", "hour", "ower"}};
    if (key == "quenny") return {{"quinny", "queen he"}, {"quinny"}, {}, {"quinny"}, {}};
    return {};
}

// The word's own key comes first, then its mishearings: "power" gives power, tower, hour, powell.
std::vector<std::string> spellings(std::string_view word) {
    std::vector<std::string> result{wordKey(word)};
    for (auto& spelling : Variants::of(word).inPhrase) result.push_back(spelling);
    return result;
}

// Matches an optional greeting and the blanks or punctuation after it on the same line. The
// lookahead keeps "hi" from matching inside "his".
std::string leftoverPowerPattern(std::string_view lowercasedWord) {
    if (wordKey(lowercasedWord) == "power") return {};
    return "(?:(?:hay|hey|hi)(?![\\p{L}\\p{N}])[^\\p{L}\\p{N}\\n]*)?";
}

std::vector<std::string> wordsAfterLeadingWord(std::vector<std::string> words,
                                               std::string_view lowercasedWord) {
    if (words.empty() || wordKey(lowercasedWord) == "power") return words;
    auto forms = spellings(lowercasedWord);
    // Longer forms are tried first, so "queen he" comes before "quenny". Forms of equal length
    // keep their order.
    std::stable_sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return unicode::characterCount(a) > unicode::characterCount(b);
    });
    for (const auto& form : forms) {
        auto formWords = unicode::splitOmittingEmpty(form, ' ');
        if (formWords.empty()) continue;
        // A form may span several words: "queen he cancel" becomes "power cancel".
        if (formWords.size() <= words.size() &&
            std::equal(formWords.begin(), formWords.end(), words.begin())) {
            words.erase(words.begin(),
                        words.begin() + static_cast<std::ptrdiff_t>(formWords.size()));
            words.insert(words.begin(), "power");
            return words;
        }
        // Handles a word run together with the next one: "quennycancel" becomes "powercancel".
        if (formWords.size() == 1 && words.front().size() > form.size() &&
            words.front().starts_with(form)) {
            words.front() = "power" + words.front().substr(form.size());
            return words;
        }
    }
    return words;
}

std::string rewritePhrases(std::string_view phrase, std::string_view oldWord,
                           std::string_view newWord, bool lastWord) {
    std::string oldKey = wordKey(oldWord);
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits at every single blank and keeps empty pieces, so joining them again restores repeated
    // blanks.
    while (true) {
        size_t blank = phrase.find(' ', start);
        pieces.emplace_back(phrase.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    int chosen = -1;
    // Picks the first non-empty piece, or the last one when lastWord is set.
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        if (pieces[i].empty()) continue;
        chosen = i;
        if (!lastWord) break;
    }
    if (chosen < 0 || wordKey(pieces[chosen]) != oldKey) return std::string(phrase);
    std::string display = commandWordDisplay(std::string(newWord));
    std::string lower = unicode::lowercased(display);
    if (lower == oldKey) return std::string(phrase);
    // The new word takes over the old one's case: from "power" to "Quenny", "Power cancel" becomes
    // "Quenny cancel" and "power cancel" becomes "quenny cancel".
    pieces[chosen] = unicode::beginsWithUppercase(pieces[chosen]) ? display : lower;
    std::string result;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) result += ' ';
        result += pieces[i];
    }
    return result;
}

}  // namespace CommandWord
}  // namespace quendra

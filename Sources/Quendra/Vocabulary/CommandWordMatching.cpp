/*
 * Turns the command word into the spellings it may be heard as, and those into expression
 * fragments and a token fold. One static table feeds this: Variants::of finds a row by the word's
 * key, spellings puts the word itself in front, and pattern and foldLeadingWord work from that
 * list. A word without a row is matched only as itself. "power" is treated apart, since it takes
 * no greeting and is the token that other command words fold into.
 */
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>
#include <map>

namespace quendra::CommandWord {
namespace {

// How the recognizer hears each known command word. Columns: in a phrase (in pattern order),
// before a formatting command, as an everyday word, in the wake phrase, as a lone wake word.
const std::map<std::string, Variants>& soundAlikes() {
    // Rows fill Variants by position, so the five lists must stay in the order of its fields.
    static const std::map<std::string, Variants> table{
        {"power", {{"tower", "hour", "powell"}, {"tower"}, {"hour"}, {"powell"}, {"our", "how", "hour", "ower"}}},
        {"quenny", {{"quinny", "queen he"}, {"quinny"}, {}, {"quinny"}, {}}},
    };
    return table;
}

// Pieces are escaped and joined by at least one character that is neither letter nor number, so
// "queen he" matches "queen, he" but not "queenhe".
std::string spellingPattern(std::string_view spelling) {
    std::string out;
    for (const auto& piece : unicode::splitOmittingEmpty(spelling, ' ')) {
        if (!out.empty()) out += "[^\\p{L}\\p{N}]+";
        out += naturallanguage::Regex::escapedPattern(piece);
    }
    return out;
}

}  // namespace

Variants Variants::of(std::string_view word) {
    auto row = soundAlikes().find(wordKey(word));
    return row == soundAlikes().end() ? Variants{} : row->second;
}

std::vector<std::string> Variants::knownWords() {
    std::vector<std::string> words;
    for (const auto& row : soundAlikes()) words.push_back(row.first);
    return words;
}

const std::vector<std::string>& greetings() {
    static const std::vector<std::string> words{"hey", "hay", "hi"};
    return words;
}

std::vector<std::string> spellings(std::string_view word) {
    std::vector<std::string> result{wordKey(word)};
    for (auto& spelling : Variants::of(word).inPhrase) result.push_back(spelling);
    return result;
}

std::string pattern(std::string_view word, bool soundAlikes) {
    auto forms = soundAlikes ? spellings(word) : std::vector<std::string>{wordKey(word)};
    // One form needs no group; several are wrapped so that the alternation stays contained when a
    // caller adds more pattern around it.
    if (forms.size() == 1) return spellingPattern(forms.front());
    std::string out = "(?:";
    for (size_t i = 0; i < forms.size(); ++i) out.append(i ? "|" : "").append(spellingPattern(forms[i]));
    return out + ")";
}

std::string greetingPrefixPattern(std::string_view word) {
    if (wordKey(word) == "power") return {};
    auto sorted = greetings();
    std::sort(sorted.begin(), sorted.end());
    // The lookahead keeps "hi" from matching the start of "his", and the separator run stops at a
    // line break, so a greeting on the line above is not taken.
    return "(?:(?:" + unicode::joined(sorted, "|") + ")(?![\\p{L}\\p{N}])[^\\p{L}\\p{N}\\n]*)?";
}

std::vector<std::string> foldLeadingWord(std::vector<std::string> words, std::string_view word) {
    if (words.empty() || word == "power") return words;
    auto forms = spellings(word);
    // Longest first, so that a short spelling cannot claim a prefix before a longer one is tried:
    // "queen he" goes ahead of "quenny" and "quinny".
    std::stable_sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return unicode::characters(a).size() > unicode::characters(b).size();
    });
    for (const auto& form : forms) {
        auto pieces = unicode::splitOmittingEmpty(form, ' ');
        if (pieces.empty()) continue;
        if (pieces.size() <= words.size() && std::equal(pieces.begin(), pieces.end(), words.begin())) {
            words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(pieces.size()));
            words.insert(words.begin(), "power");
            return words;
        }
        // The rest of a glued word is kept, so "quennycomma" becomes "powercomma". Sizes here are
        // bytes, as substr needs.
        if (pieces.size() == 1 && words.front().size() > form.size() && words.front().starts_with(form)) {
            words.front() = "power" + words.front().substr(form.size());
            return words;
        }
    }
    return words;
}

std::string dropTrailingGreeting(std::string_view text, std::string_view word) {
    if (wordKey(word) == "power") return std::string(text);
    auto words = PhraseMatcher::words(text);
    if (words.empty()) return std::string(text);
    const auto& greeting = greetings();
    if (std::find(greeting.begin(), greeting.end(), words.back().word) == greeting.end())
        return std::string(text);
    // The last word's range cuts the text as it was passed in, which keeps the case and
    // punctuation of what stays.
    return trimmedBeforePhrase(text.substr(0, words.back().range.begin));
}

}  // namespace quendra::CommandWord

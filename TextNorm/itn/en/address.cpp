#include "TextNorm/itn/en/address.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/tn/en/address.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <span>
#include <vector>

namespace textnorm::itn::en::address {
namespace {

// A street type or a compass direction as the written road names it ("Avenue", "North"), in any
// case: recognizers write them in lower case.
std::string titleCased(std::string_view word) {
    std::string title = unicode::lowercased(word);
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

bool namesStreetType(std::string_view word) { return tn::en::address::is_street_type_name(titleCased(word)); }
bool namesDirection(std::string_view word) { return tn::en::address::is_direction_name(titleCased(word)); }

// A house number said in pairs, as years are ("four fifty six", "twelve oh five", "sixty two oh
// nine", "sixteen hundred"), or in the digit groups the grouped reader takes.
std::optional<std::int64_t> houseNumber(std::span<const std::string> spoken) {
    std::vector<std::string> words;
    for (const auto& word : spoken) words.push_back(unicode::lowercased(word));
    for (std::size_t cut = 1; cut < words.size(); ++cut) {
        const auto hundreds = words_to_int64(joinedWords(std::span(words).first(cut)));
        if (!hundreds || *hundreds < 1 || *hundreds > 99) continue;
        const auto rest = std::span(words).subspan(cut);
        std::optional<std::int64_t> last;
        if (rest.size() == 1 && rest[0] == "hundred") last = 0;
        else if (rest.size() == 2 && (rest[0] == "oh" || rest[0] == "o")) {
            last = unit_value(rest[1]);
            if (last && (*last < 1 || *last > 9)) last.reset();
        } else if (const auto pair = words_to_int64(joinedWords(rest)); pair && *pair >= 10 && *pair <= 99) {
            last = pair;
        }
        if (last) return *hundreds * 100 + *last;
    }
    return words_to_number_aviation(joinedWords(words));
}

// A word that can name a street: a capitalized word, or one a recognizer writes in lower case
// ("oak", "main") that is neither a number word nor one of the small words of a sentence ("one of
// the street" is no address).
bool isStreetNameWord(const std::string& word) {
    if (unicode::beginsWithUppercase(word)) return true;
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; }))
        return false;
    if (is_number_word(word)) return false;
    static constexpr std::string_view smallWords[] = {
        "a",    "an",   "the",  "of",    "in",   "on",   "at",   "to",   "for",   "from",  "by",    "with", "and",
        "or",   "but",  "my",   "your",  "his",  "her",  "its",  "our",  "their", "this",  "that",  "these", "those",
        "is",   "are",  "was",  "were",  "be",   "been", "am",   "it",   "he",    "she",   "we",    "they",  "you",
        "i",    "me",   "him",  "us",    "them", "no",   "not",  "next", "down",  "up",    "across", "off", "into",
        "onto", "over", "each", "every", "any",  "some", "one's"};
    return std::find(std::begin(smallWords), std::end(smallWords), word) == std::end(smallWords);
}

// Whether the words are one spoken ordinal in lower case that a street's name says whole, below a
// thousand ("first", "forty second", "one hundred twenty fifth"), never one that goes on from a
// house number said in pairs ("sixteen hundred fifth" is 1600 5th, "twelve oh first" no ordinal).
bool isStreetOrdinal(std::span<const std::string> run) {
    if (!std::all_of(run.begin(), run.end(), [](const std::string& word) { return unicode::lowercased(word) == word; }))
        return false;
    for (std::size_t at = 0; at + 1 < run.size(); ++at) {
        if (run[at] == "oh" || run[at] == "o") return false;
        if (run[at] == "hundred") {
            const auto count = at > 0 ? unit_value(run[at - 1]) : std::nullopt;
            if (!count || *count < 1) return false;
        }
    }
    const auto value = ordinal_value(joinedWords(run));
    return value && *value < 1000;
}

// How many of the words from `from` on, before `end`, make the longest street ordinal; 0 for
// none.
std::size_t ordinalLength(std::span<const std::string> words, std::size_t from, std::size_t end) {
    for (std::size_t length = end - from; length > 0; --length)
        if (isStreetOrdinal(words.subspan(from, length))) return length;
    return 0;
}

bool isHouseNumberWord(const std::string& word) {
    return unit_value(word) || tens_value(word) || word == "hundred" || word == "oh";
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    // Most spans end in no street type: that is looked at before the words are cut.
    const std::string trimmed = trimmedText(text);
    const std::size_t lastSpace = trimmed.find_last_of(' ');
    if (lastSpace == std::string::npos || !namesStreetType(std::string_view(trimmed).substr(lastSpace + 1)))
        return std::nullopt;
    const auto words = wordsOf(trimmed);
    const std::size_t typeAt = words.size() - 1;
    // Words before the house number stay ("at", "lives at"); then come the number words, then at
    // least a street word and the type.
    const std::size_t numberStart = static_cast<std::size_t>(std::find_if(words.begin(), words.end(), isHouseNumberWord) - words.begin());
    std::size_t numberEnd = numberStart;
    while (numberEnd < typeAt && isHouseNumberWord(words[numberEnd])) ++numberEnd;
    // A tens or hundreds word before an ordinal is the street's ("forty second street" is 42nd
    // Street, "fifty five twenty third street" 55 23rd Street): the house number is what comes
    // before the longest ordinal that ends in the word after the number words.
    std::size_t houseEnd = numberEnd;
    if (numberEnd < typeAt && isStreetOrdinal(std::span(words).subspan(numberEnd, 1)))
        for (std::size_t cut = numberStart; cut < numberEnd; ++cut)
            if (isStreetOrdinal(std::span(words).subspan(cut, numberEnd + 1 - cut))) {
                houseEnd = cut;
                break;
            }
    // A house number has one to four words, and a street word follows it.
    if (houseEnd == numberStart || houseEnd - numberStart > 4 || houseEnd >= typeAt) return std::nullopt;
    const auto house = houseNumber(std::span(words).subspan(numberStart, houseEnd - numberStart));
    if (!house || *house <= 0) return std::nullopt;

    std::vector<std::string> out(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(numberStart));
    out.push_back(decimalText(*house));
    std::size_t next = houseEnd;
    if (namesDirection(words[next])) out.push_back(words[next++]);
    // One to three street words, a spoken ordinal of any length counting as one.
    std::size_t streetWords = 0;
    while (next < typeAt) {
        if (const std::size_t length = ordinalLength(words, next, typeAt)) {
            const auto place = *ordinal_value(joinedWords(std::span(words).subspan(next, length)));
            out.push_back(decimalText(place) + ordinal_suffix(place));
            next += length;
        } else if (isStreetNameWord(words[next])) {
            out.push_back(words[next++]);
        } else {
            return std::nullopt;
        }
        if (++streetWords > 3) return std::nullopt;
    }
    if (streetWords == 0) return std::nullopt;
    out.push_back(words.back());
    return joinedWords(out);
}

}  // namespace textnorm::itn::en::address

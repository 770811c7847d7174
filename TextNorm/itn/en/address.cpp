#include "TextNorm/itn/en/address.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/tn/en/address.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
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

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    // Most spans end in no street type: that is looked at before the words are cut.
    const std::string trimmed = trimmedText(text);
    const std::size_t lastSpace = trimmed.find_last_of(' ');
    if (lastSpace == std::string::npos || !namesStreetType(std::string_view(trimmed).substr(lastSpace + 1)))
        return std::nullopt;
    const auto words = wordsOf(trimmed);
    // Words before the house number stay ("at", "lives at"); the house number has one to four
    // words, then come at least a street word and the type.
    const auto isHouseNumberWord = [](const std::string& word) {
        return unit_value(word) || tens_value(word) || word == "hundred" || word == "oh";
    };
    const std::size_t numberStart = static_cast<std::size_t>(std::find_if(words.begin(), words.end(), isHouseNumberWord) - words.begin());
    std::size_t numberEnd = numberStart;
    while (numberEnd < words.size() && numberEnd - numberStart < 4 && isHouseNumberWord(words[numberEnd])) ++numberEnd;
    if (numberEnd == numberStart || words.size() - numberEnd < 2) return std::nullopt;
    const auto house = houseNumber(std::span(words).subspan(numberStart, numberEnd - numberStart));
    if (!house || *house <= 0) return std::nullopt;

    std::vector<std::string> out(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(numberStart));
    out.push_back(decimalText(*house));
    std::size_t next = numberEnd;
    if (namesDirection(words[next])) out.push_back(words[next++]);
    const std::size_t streetWords = words.size() - 1 - next;
    if (streetWords < 1 || streetWords > 3) return std::nullopt;
    for (; next + 1 < words.size(); ++next) {
        const auto& word = words[next];
        if (const auto place = ordinal_value(word); place && unicode::lowercased(word) == word) {
            out.push_back(decimalText(*place) + ordinal_suffix(*place));
            continue;
        }
        if (!isStreetNameWord(word)) return std::nullopt;
        out.push_back(word);
    }
    out.push_back(words.back());
    return joinedWords(out);
}

}  // namespace textnorm::itn::en::address

#include "TextNorm/itn/en/address.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/tn/en/address.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <vector>

namespace textnorm::itn::en::address {

std::optional<std::string> parse(std::string_view text) {
    // Most spans end in no street type: that is looked at before the words are cut.
    const std::string trimmed = trimmedText(text);
    const std::size_t lastSpace = trimmed.find_last_of(' ');
    if (lastSpace == std::string::npos || !tn::en::address::is_street_type_name(std::string_view(trimmed).substr(lastSpace + 1)))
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
    const auto house = words_to_number_aviation(joinedWords(std::span(words).subspan(numberStart, numberEnd - numberStart)));
    if (!house || *house <= 0) return std::nullopt;

    std::vector<std::string> out(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(numberStart));
    out.push_back(decimalText(*house));
    std::size_t next = numberEnd;
    if (tn::en::address::is_direction_name(words[next])) out.push_back(words[next++]);
    const std::size_t streetWords = words.size() - 1 - next;
    if (streetWords < 1 || streetWords > 3) return std::nullopt;
    for (; next + 1 < words.size(); ++next) {
        const auto& word = words[next];
        if (const auto place = ordinal_value(word); place && unicode::lowercased(word) == word) {
            out.push_back(decimalText(*place) + ordinal_suffix(*place));
            continue;
        }
        if (!unicode::beginsWithUppercase(word)) return std::nullopt;
        out.push_back(word);
    }
    out.push_back(words.back());
    return joinedWords(out);
}

}  // namespace textnorm::itn::en::address

/*
 * Cuts the trimmed text at its first space into a word and a numeral, values the numeral, and lets
 * the word choose the kind of number. Heading words are tested first, in any letter case, and take
 * a cardinal; a capitalized name takes an ordinal. Any other word yields nothing, however good the
 * numeral.
 */
#include "TextNorm/tn/en/roman.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::roman {
namespace {

// Zero marks a character that is no Roman digit, which makes numeralValue give up.
int digitValue(char c) {
    switch (foundation::asciiLower(c)) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    case 'd': return 500;
    case 'm': return 1000;
    default: return 0;
    }
}

// Read from the last digit to the first: a digit smaller than the largest one after it is
// subtracted, any other added ("XIV" 14; the irregular "IIX" 8).
std::optional<std::int64_t> numeralValue(std::string_view numeral) {
    std::int64_t value = 0;
    int largest = 0;
    for (auto c = numeral.rbegin(); c != numeral.rend(); ++c) {
        const int digit = digitValue(*c);
        if (digit == 0) return std::nullopt;
        // Updated before the comparison, so a digit equal to the largest is added. "MCMXC" from
        // its end: 100 - 10 + 1000 - 100 + 1000 = 1990.
        largest = std::max(largest, digit);
        value += digit < largest ? -digit : digit;
    }
    return value;
}

bool isCapitalizedName(std::string_view word) {
    return word.size() >= 2 && foundation::isAsciiUpper(word.front()) &&
           std::ranges::all_of(word.substr(1), foundation::isAsciiLower);
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    const auto space = written.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string_view word = std::string_view(written).substr(0, space);
    // Trimming again absorbs extra spaces, as in "Henry  VIII". A space left inside the numeral is
    // no digit, so "Pope John XXIII" fails.
    const auto numeral = unicode::trimmedWhitespace(std::string_view(written).substr(space + 1));
    if (numeral.empty()) return std::nullopt;
    const auto value = numeralValue(numeral);
    if (!value) return std::nullopt;
    constexpr std::array<std::string_view, 6> headings = {"part", "class", "chapter", "article", "section", "paragraph"};
    // Only the comparison is lower-cased; the word is spoken as written, so "PART iv" gives "PART
    // four".
    if (std::ranges::find(headings, unicode::lowercased(word)) != headings.end())
        return std::string(word) + " " + number_to_words(*value);
    if (numeral.size() > 1 && isCapitalizedName(word)) return std::string(word) + " " + ordinal_words(*value);
    return std::nullopt;
}

}  // namespace textnorm::tn::en::roman

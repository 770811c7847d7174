/*
 * Turns a written US street address into spoken words, or gives no answer when the text does not
 * fit the expected shape. The shape is a house number, an optional direction, name words, a street
 * type and, after a comma, an optional tail. parse walks the words left to right and collects
 * spoken items, which joinedAddress then glues together. The two name predicates check the spoken
 * side of the same tables, so they recognise words that parse puts out.
 */
#include "TextNorm/tn/en/address.hpp"

#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/mod.hpp"
#include "TextNorm/tn/en/ordinal.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace textnorm::tn::en::address {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Keys are lower case because parse lowercases a word before looking it up here; an upper-case key
// would never match.
constexpr std::array<Entry, 16> STREET_TYPES = {{
    {"st", "Street"}, {"ave", "Avenue"}, {"blvd", "Boulevard"}, {"rd", "Road"}, {"dr", "Drive"}, {"ln", "Lane"},
    {"ct", "Court"}, {"pl", "Place"}, {"ter", "Terrace"}, {"cir", "Circle"}, {"way", "Way"}, {"pkwy", "Parkway"},
    {"hwy", "Highway"}, {"expy", "Expressway"}, {"sq", "Square"}, {"trl", "Trail"},
}};

// Matched with exact case, so "N" is a direction and "n" stays an ordinary word. "NE" is also a
// state key; position in the address decides which table applies.
constexpr std::array<Entry, 8> DIRECTIONS = {{
    {"N", "North"}, {"S", "South"}, {"E", "East"}, {"W", "West"},
    {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"},
}};

constexpr std::array<Entry, 50> STATE_NAMES = {{
    {"AL", "Alabama"}, {"AK", "Alaska"}, {"AZ", "Arizona"}, {"AR", "Arkansas"}, {"CA", "California"},
    {"CO", "Colorado"}, {"CT", "Connecticut"}, {"DE", "Delaware"}, {"FL", "Florida"}, {"GA", "Georgia"},
    {"HI", "Hawaii"}, {"ID", "Idaho"}, {"IL", "Illinois"}, {"IN", "Indiana"}, {"IA", "Iowa"},
    {"KS", "Kansas"}, {"KY", "Kentucky"}, {"LA", "Louisiana"}, {"ME", "Maine"}, {"MD", "Maryland"},
    {"MA", "Massachusetts"}, {"MI", "Michigan"}, {"MN", "Minnesota"}, {"MS", "Mississippi"}, {"MO", "Missouri"},
    {"MT", "Montana"}, {"NE", "Nebraska"}, {"NV", "Nevada"}, {"NH", "New Hampshire"}, {"NJ", "New Jersey"},
    {"NM", "New Mexico"}, {"NY", "New York"}, {"NC", "North Carolina"}, {"ND", "North Dakota"}, {"OH", "Ohio"},
    {"OK", "Oklahoma"}, {"OR", "Oregon"}, {"PA", "Pennsylvania"}, {"RI", "Rhode Island"}, {"SC", "South Carolina"},
    {"SD", "South Dakota"}, {"TN", "Tennessee"}, {"TX", "Texas"}, {"UT", "Utah"}, {"VT", "Vermont"},
    {"VA", "Virginia"}, {"WA", "Washington"}, {"WV", "West Virginia"}, {"WI", "Wisconsin"}, {"WY", "Wyoming"},
}};

// Exact match by linear scan. The returned view points at the table's string literals, so it stays
// valid after the call.
std::optional<std::string_view> lookUp(std::span<const Entry> table, std::string_view key) {
    for (const auto& [written, spoken] : table)
        if (written == key) return spoken;
    return std::nullopt;
}

// A house number as a year is read, but with "zero" for "oh": 1605 "sixteen zero five".
std::vector<std::string> houseNumberWords(std::uint32_t number) {
    auto words = unicode::splitAtWhitespace(date::verbalize_year(number));
    // Whole words are compared, so "oh" inside a longer word is left alone.
    for (auto& word : words)
        if (word == "oh") word = "zero";
    return words;
}

// The comma part: states by name, five-digit ZIP codes digit by digit, the rest as written.
void appendTail(std::vector<std::string>& out, std::span<const std::string> words) {
    for (const auto& word : words) {
        if (const auto state = lookUp(STATE_NAMES, word)) out.emplace_back(*state);
        else if (word.size() == 5 && all_digits(word)) out.push_back(spell_digits(word));
        else out.push_back(word);
    }
}

std::string joinedAddress(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        // A comma attaches to the item before it: "Street", ",", "Austin" becomes "Street,
        // Austin".
        if (!out.empty() && item != ",") out += ' ';
        out += item;
    }
    return out;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    // A house number first, a letter or digit last.
    if (written.empty() || !foundation::isAsciiDigit(written.front()) || !foundation::isAsciiAlphanumeric(written.back()))
        return std::nullopt;
    // Padding makes each comma a word of its own, so "St,Austin" splits into "St", ",", "Austin".
    const auto words = unicode::splitAtWhitespace(unicode::replacingOccurrences(written, ",", " , "));
    // Guards the read of words[1] below.
    if (words.size() < 2) return std::nullopt;
    const auto number = parse_uint32(words[0]);
    if (!number) return std::nullopt;
    std::vector<std::string> out = houseNumberWords(*number);
    std::size_t next = 1;
    if (const auto direction = lookUp(DIRECTIONS, words[1])) {
        out.emplace_back(*direction);
        next = 2;
    }
    for (; next < words.size(); ++next) {
        const auto& word = words[next];
        // A comma before any street type means the street part is incomplete.
        if (word == ",") return std::nullopt;
        // The first street type ends the street part: it must be the last word or be followed by a
        // comma, so "5 St Main Rd" gets no answer.
        if (const auto type = lookUp(STREET_TYPES, foundation::asciiLowercased(word))) {
            out.emplace_back(*type);
            if (next + 1 == words.size()) return joinedAddress(out);
            if (words[next + 1] != ",") return std::nullopt;
            // The span starts at the comma itself, which is passed through as written. Something
            // always follows it, since the text ends in a letter or digit.
            appendTail(out, std::span(words).subspan(next + 1));
            return joinedAddress(out);
        }
        auto ordinal = ordinal::parse(word);
        out.push_back(ordinal ? std::move(*ordinal) : word);
    }
    // Words ran out without a street type, as in "12 Main" or "12 N".
    return std::nullopt;
}

// Expects the spoken form in exact case: "Street" is true, "St" and "street" are false.
bool is_street_type_name(std::string_view word) {
    return std::any_of(STREET_TYPES.begin(), STREET_TYPES.end(), [&](const Entry& entry) { return entry.second == word; });
}

bool is_direction_name(std::string_view word) {
    return std::any_of(DIRECTIONS.begin(), DIRECTIONS.end(), [&](const Entry& entry) { return entry.second == word; });
}

}  // namespace textnorm::tn::en::address

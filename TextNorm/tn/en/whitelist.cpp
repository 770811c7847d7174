/*
 * Looks the trimmed text up in a fixed table of abbreviations and, when no row matches, tries it
 * as dotted capital initials. Both tests take the text as a whole, so an abbreviation inside a
 * longer text is not found.
 */
#include "TextNorm/tn/en/whitelist.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace textnorm::tn::en::whitelist {
namespace {

// Forms with and without the dot are separate rows, so "Prof" is not matched though "Prof." is.
// Keep the count equal to the rows: with one too few, the spare entry would have an empty key and
// match an empty text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 41> ABBREVIATIONS = {{
    {"Dr.", "doctor"}, {"Dr", "doctor"}, {"Mrs.", "misses"}, {"Mrs", "misses"}, {"Mr.", "mister"},
    {"Mr", "mister"}, {"Ms.", "miss"}, {"Ms", "miss"}, {"St.", "saint"}, {"St", "saint"},
    {"Prof.", "professor"}, {"Jr.", "junior"}, {"Sr.", "senior"}, {"Gen.", "general"}, {"Gov.", "governor"},
    {"Sgt.", "sergeant"}, {"Capt.", "captain"}, {"Lt.", "lieutenant"}, {"Rev.", "reverend"},
    {"e.g.", "for example"}, {"i.e.", "that is"}, {"etc.", "et cetera"}, {"vs.", "versus"}, {"vs", "versus"},
    {"ft.", "feet"}, {"in.", "inches"}, {"oz.", "ounces"}, {"lb.", "pounds"}, {"lbs.", "pounds"},
    {"Ave.", "avenue"}, {"Blvd.", "boulevard"}, {"Dept.", "department"}, {"Inc.", "incorporated"},
    {"Corp.", "corporation"}, {"Ltd.", "limited"}, {"Co.", "company"}, {"No.", "number"},
    {"approx.", "approximately"}, {"tv", "TV"}, {"ssn", "SSN"}, {"401(k)", "four oh one k"},
}};

// "U.S.A" and "U.S A": single capitals between dots and spaces, nothing else, no empty piece.
// The dot makes two pieces at least.
std::optional<std::string> initials(std::string_view s) {
    // Without this test "U S", or a single capital, would pass as initials.
    if (s.find('.') == std::string_view::npos) return std::nullopt;
    std::string letters;
    for (std::size_t start = 0;;) {
        const auto end = s.find_first_of(". ", start);
        const auto piece = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Every dot or space ends a piece, so a final dot, as in "U.S.", or a dot followed by a
        // space, as in "U. S.", leaves an empty piece and is refused.
        if (piece.size() != 1 || !foundation::isAsciiUpper(piece[0])) return std::nullopt;
        letters += piece[0];
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return letters;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    for (const auto& [abbreviation, spoken] : ABBREVIATIONS)
        if (written == abbreviation) return std::string(spoken);
    return initials(written);
}

}  // namespace textnorm::tn::en::whitelist

/*
 * Rewrites one token as spoken words in a single pass from left to right, or returns nothing when
 * the token should stay as it is. Each step takes a run of letters, a run of digits or one symbol,
 * adds a piece and moves the index past it, while three flags record which kinds were seen. The
 * flags decide at the end whether the pieces, joined by blanks, count as a reading.
 */
#include "TextNorm/tn/en/word.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace textnorm::tn::en::word {
namespace {

// No entry is a prefix of another, so the order does not affect which one matches.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> SYMBOL_WORDS = {{
    {"#", "hash"}, {"$", "dollar"}, {"%", "percent"}, {"&", "and"}, {"*", "asterisk"}, {"+", "plus"},
    {"/", "slash"}, {"=", "equal sign"}, {"@", "at"}, {"^", "circumflex"}, {"_", "underscore"},
    {"|", "vertical bar"}, {"~", "tilde"}, {"£", "pound"}, {"¥", "yen"}, {"§", "section"}, {"©", "copyright"},
    {"®", "registered trademark"}, {"°", "degree"}, {"º", "degree"}, {"₩", "won"}, {"€", "euro"},
    {"™", "trademark"},
}};

// Callers have already tested s[i], so the run holds at least one character and the loop in
// parse() advances.
std::size_t runEnd(std::string_view s, std::size_t i, bool (*belongs)(char)) {
    while (i < s.size() && belongs(s[i])) ++i;
    return i;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    // The view points into written, which must outlive it.
    const std::string_view s = written;
    if (s.empty() || foundation::equalsIgnoringAsciiCase(s, "and/or")) return std::nullopt;
    std::vector<std::string> pieces;
    bool symbol = false, letters = false, digits = false;
    for (std::size_t i = 0; i < s.size();) {
        if (foundation::isAsciiAlpha(s[i])) {
            const auto end = runEnd(s, i, foundation::isAsciiAlpha);
            pieces.emplace_back(s.substr(i, end - i));
            letters = true;
            i = end;
            continue;
        }
        if (foundation::isAsciiDigit(s[i])) {
            const auto end = runEnd(s, i, foundation::isAsciiDigit);
            pieces.push_back(spell_digits(s.substr(i, end - i)));
            digits = true;
            i = end;
            continue;
        }
        const auto known = std::ranges::find_if(SYMBOL_WORDS, [&](const auto& entry) { return s.substr(i).starts_with(entry.first); });
        // White space and every other character rule the token out.
        if (known == SYMBOL_WORDS.end()) return std::nullopt;
        pieces.emplace_back(known->second);
        symbol = true;
        // Advances by the symbol's bytes, not by one: "€" takes three in UTF-8.
        i += known->first.size();
    }
    // "abc" and "50" fail here, each having only one kind of piece.
    if (!symbol && !(letters && digits && std::ranges::any_of(s, foundation::isAsciiLower))) return std::nullopt;
    auto spoken = unicode::joined(pieces, " ");
    if (spoken == s) return std::nullopt;
    return spoken;
}

}  // namespace textnorm::tn::en::word

/*
 * Puts spaces around the operators, splits at white space and turns each token into words, so
 * "2+2=4" and "2 + 2 = 4" read alike. A single token without a reading cancels the whole answer.
 */
#include "TextNorm/tn/en/math.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace textnorm::tn::en::math {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> OPERATORS = {{
    {"=", "equals"}, {"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "divided by"},
}};

std::optional<std::string> termWords(std::string_view token) {
    for (const auto& [symbol, word] : OPERATORS)
        if (token == symbol) return std::string(word);
    if (all_digits(token)) {
        const auto value = parse_int64(token);
        // A digit run too large for 64 bits has no reading.
        if (!value) return std::nullopt;
        return number_to_words(*value);
    }
    // Letters keep their case; a mix such as "mc2" falls through to no answer.
    if (std::ranges::all_of(token, foundation::isAsciiAlpha)) return std::string(token);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    if (text.find('=') == std::string_view::npos) return std::nullopt;
    std::string spaced = unicode::trimmedWhitespace(text);
    // Padding adds only spaces, so later replacements leave earlier ones intact. A leading minus
    // becomes a token of its own: "-5=x" gives "minus five equals x".
    for (const auto& [symbol, word] : OPERATORS)
        spaced = unicode::replacingOccurrences(spaced, symbol, " " + std::string(symbol) + " ");
    std::vector<std::string> words;
    for (const auto& token : unicode::splitAtWhitespace(spaced)) {
        auto spoken = termWords(token);
        if (!spoken) return std::nullopt;
        words.push_back(std::move(*spoken));
    }
    if (words.empty()) return std::nullopt;
    return unicode::joined(words, " ");
}

}  // namespace textnorm::tn::en::math

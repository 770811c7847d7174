/*
 * Turns a text that is exactly the name of a symbol into that symbol, by lower-casing and trimming
 * it and comparing it with each name in a constant table.
 */
#include "TextNorm/itn/en/punctuation.hpp"

#include "TextNorm/itn/en/spoken_text.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace textnorm::itn::en::punctuation {
namespace {

// Names must be in lower case to match. Keep the size equal to the number of rows: a larger one
// would add an empty pair, and an empty text would then match it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> SYMBOL_NAMES = {{
    {"exclamation point", "!"}, {"exclamation mark", "!"}, {"question mark", "?"},   {"open parenthesis", "("},
    {"close parenthesis", ")"}, {"left parenthesis", "("}, {"right parenthesis", ")"}, {"open bracket", "["},
    {"close bracket", "]"},     {"left bracket", "["},     {"right bracket", "]"},   {"open brace", "{"},
    {"close brace", "}"},       {"left brace", "{"},       {"right brace", "}"},     {"double quote", "\""},
    {"single quote", "'"},      {"forward slash", "/"},    {"back slash", "\\"},     {"period", "."},
    {"dot", "."},               {"comma", ","},            {"colon", ":"},           {"semicolon", ";"},
    {"hyphen", "-"},            {"dash", "-"},             {"ellipsis", "..."},      {"ampersand", "&"},
    {"asterisk", "*"},          {"at sign", "@"},          {"hash", "#"},            {"percent", "%"},
    {"plus", "+"},              {"equals", "="},           {"tilde", "~"},           {"underscore", "_"},
    {"pipe", "|"},              {"slash", "/"},
}};

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    // Only the outer whitespace goes, so "question  mark" with two spaces inside matches no name.
    const std::string name = trimmedText(unicode::lowercased(text));
    for (const auto& [words, written] : SYMBOL_NAMES)
        if (name == words) return std::string(written);
    return std::nullopt;
}

}  // namespace textnorm::itn::en::punctuation

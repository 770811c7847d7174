/*
 * Cleans a text in a fixed order: first letter, white space, replacements, trailing blanks,
 * closing period. It works on grapheme clusters, so an accented letter or a carriage return and
 * line feed pair is handled as one character.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxPunctuation.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <vector>

namespace velomir {

namespace {

bool isWhitespaceCluster(std::string_view cluster) {
    const auto scalars = unicode::codePoints(cluster);
    return !scalars.empty() && unicode::isWhitespace(scalars.front());
}

}  // namespace

std::string replacingAllOccurrences(std::string text, std::string_view find, std::string_view replacement) {
    std::string out;
    std::size_t from = 0;
    // The search resumes after the match in the source text, so replacements are not searched
    // again: with " ," to ",", "a  ," becomes "a ,". An empty `find` would never move `from`
    // forward.
    for (std::size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size()) {
        out.append(text, from, at - from);
        out += replacement;
    }
    // A match moves `from` past 0, so 0 means nothing was found.
    if (from == 0) return text;
    out.append(text, from, std::string::npos);
    return out;
}

std::string cleanChatterboxPunctuation(std::string_view input, const ChatterboxPunctuationRules& rules) {
    if (input.empty()) return std::string(chatterboxEmptyTextSentence);
    std::vector<std::string> characters;
    for (const auto cluster : unicode::graphemeClusters(input)) characters.emplace_back(cluster);
    if (!characters.empty()) {
        const auto first = unicode::codePoints(characters.front());
        const std::string upper = unicode::uppercased(characters.front());
        // Passes only a lower-case letter that has a different upper-case form; digits, quotes and
        // capitals stay as they are.
        if (!first.empty() && unicode::isLetter(first.front()) && upper != characters.front() &&
            unicode::lowercased(characters.front()) == characters.front())
            characters.front() = upper;
    }
    std::string text;
    bool pendingBlank = false;
    for (const auto& character : characters) {
        if (isWhitespaceCluster(character)) {
            // The blank is written only once another character follows, which drops white space at
            // both ends.
            pendingBlank = !text.empty();
            continue;
        }
        if (pendingBlank) text += ' ';
        pendingBlank = false;
        text += character;
    }
    for (const auto& [find, replacement] : rules.replacements)
        text = replacingAllOccurrences(std::move(text), find, replacement);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Reached by a text of blanks only; no period is added to it.
    if (text.empty()) return std::string(rules.emptyResult);
    const auto last = unicode::graphemeClusters(text).back();
    const bool ended = std::any_of(rules.sentenceEnders.begin(), rules.sentenceEnders.end(),
                                   [&](std::string_view ender) { return unicode::canonicallyEqual(last, ender); });
    if (!ended) text += '.';
    return text;
}

}  // namespace velomir

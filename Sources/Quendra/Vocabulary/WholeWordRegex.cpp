/*
 * Builds one regex from the words of a phrase.
 */
#include "Sources/Quendra/Vocabulary/WholeWordRegex.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <string>

namespace quendra {

std::optional<naturallanguage::Regex> wholeWordRegex(std::string_view phrase) {
    using naturallanguage::Regex;
    auto pieces = unicode::splitAtWhitespace(phrase);
    // Without pieces the two lookarounds alone would match at empty positions.
    if (pieces.empty()) return std::nullopt;
    // Lookarounds rather than \b let a phrase ending in a symbol, such as "C++", match before a
    // space.
    std::string pattern(kNoLetterOrDigitBefore);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) pattern += kWordGap;
        pattern += Regex::escapedPattern(pieces[i]);
    }
    pattern += kNoLetterOrDigitAfter;
    return Regex::compile(pattern, Regex::caseInsensitive);
}

}  // namespace quendra

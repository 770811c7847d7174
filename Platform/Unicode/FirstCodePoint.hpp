#pragma once
// The first code point of a text (a character, a word): U+0000 for an empty text, U+FFFD for
// malformed bytes, as codePoints reads them.
#include "Platform/Unicode/UnicodeText.hpp"

#include <string_view>

namespace unicode {

inline char32_t firstCodePoint(std::string_view text) {
    // A code point takes at most four bytes: the rest of the text is not decoded.
    const auto points = codePoints(text.substr(0, 4));
    return points.empty() ? U'\0' : points.front();
}

}  // namespace unicode

#pragma once
// Whether a text is counted in characters rather than words: Japanese text has no blanks
// between its words.
#include <string_view>

namespace quendra {

// True when the text holds a kana or kanji code point and such code points number at least a
// third (rounded down) of its ASCII letters. Japanese punctuation, full-width Latin letters,
// digits and other scripts count for neither side.
bool looksJapanese(std::string_view text);

}  // namespace quendra

#pragma once
// How long a dictated text is, in words or, for text that looks Japanese (which has no blanks
// between its words), in characters; and the label the bar and the speed records show for it.
// Free functions without state: any thread may call them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// True when the text holds a kana or kanji code point and such code points number at least a
// third (rounded down) of its ASCII letters. Japanese punctuation, full-width Latin letters,
// digits and other scripts count for neither side.
bool looksJapanese(std::string_view text);

// Whether a piece of text counts as a word: it holds a letter or a number of any script.
bool holdsLetterOrNumber(std::string_view piece);

// The user-perceived characters of the text that are not white space (punctuation stays).
std::vector<std::string> nonBlankCharacters(std::string_view text);
// The pieces between runs of white space that hold a letter or a number ("Hi , there —" is 2).
int64_t countWords(std::string_view text);

// "1 word", "<n> words", or "<n>文字" when counted in characters; nothing below 1.
std::optional<std::string> wordCountLabel(int64_t count, bool inCharacters);

// The label of a whole dictation, trimmed: its non-blank characters when it looks Japanese,
// else its words ("0 words" for punctuation alone); nothing when it is blank.
std::optional<std::string> wordCountText(std::string_view text);

}  // namespace quendra

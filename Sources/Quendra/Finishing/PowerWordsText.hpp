#pragma once
// Character tests and trimming that the formatting and the live preview share, so a command
// shown live is the command the final text gets.
#include "Sources/Quendra/Finishing/PowerWords.hpp"

#include <string>
#include <string_view>

namespace quendra::PowerWords {

// The recognizer's own punctuation around a command: ",.;:!?…".
bool isSoftPunctuation(char32_t c);
// A line break: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);

// The text without leading white space and soft punctuation.
std::string_view droppingLeadingSoft(std::string_view text);
// The text without trailing white space, and also soft punctuation when `punctuationToo`.
std::string_view droppingTrailing(std::string_view text, bool punctuationToo);
// Whether the resolved action takes the recognizer's punctuation before it away.
bool attachesLeft(const Action& resolved);

// The segment between the previous command (or the start) and a match, trimmed for the action.
std::string_view segmentBefore(std::string_view text, size_t from, size_t to, bool firstMatch,
                               const Action& resolved);
// Whether the first character after `from` that is neither white space nor soft punctuation is
// a number.
bool numberFollows(std::string_view text, size_t from);
// Whether the run of white space and soft punctuation right at `from` holds ".", "!" or "?".
bool sentenceEndFollows(std::string_view text, size_t from);

// The last code point of the text, or 0 when it is empty.
char32_t lastCodePoint(std::string_view text);

}  // namespace quendra::PowerWords

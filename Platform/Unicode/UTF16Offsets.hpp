#pragma once
// UTF-16 positions in UTF-8 text, for rules that count in UTF-16 units (a read position, a window
// of characters before a match): lengths, and the byte offset a UTF-16 offset falls on. Malformed
// bytes count as one unit each (they read as U+FFFD).
#include <cstddef>
#include <string_view>

namespace unicode {

size_t utf16Length(std::string_view text);
// The byte offset of UTF-16 offset `units` (clamped to the text; an offset inside a surrogate pair
// moves to the character's end).
size_t byteOffsetOfUTF16(std::string_view text, size_t units);
// The last `units` UTF-16 units of `text` (whole characters).
std::string_view lastUTF16Units(std::string_view text, size_t units);

}  // namespace unicode

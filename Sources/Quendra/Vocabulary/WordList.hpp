#pragma once
// Word lists: many dictionary words typed, pasted or imported at once, one word per line with
// how it is heard after a comma or a colon ("Tindal, ting dal", "Zorblat: zor blat, sore
// blat"), and the files they come from (plain text, CSV, tab- or semicolon-separated).
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct ParsedWordList {
    std::vector<DictionaryEntry> entries;  // new entries, in text order
    int skipped = 0;  // lines whose word was listed already or came earlier in the text
    int tooLong = 0;  // lines left out for a word or a length past the limits below
};

// A dictionary word (the term, or one heard form) holds at most this many characters, a line
// of a word list at most kMaxWordListLineCharacters.
inline constexpr size_t kMaxWordCharacters = 256;
inline constexpr size_t kMaxWordListLineCharacters = 4096;

// New entries for the lines whose word (ignoring case) is neither in `existing` nor earlier in
// the text; blank lines and lines without a word are ignored and not counted, lines past the
// limits are left out and counted in `tooLong`.
ParsedWordList parseWordList(std::string_view text, const std::vector<DictionaryEntry>& existing);

// The cells of one line of an imported file, untrimmed. A line already in word-list shape
// ("term: heard, forms") passes through; otherwise the delimiter is a tab, else a semicolon
// (a comma when the line holds both), else a comma, and double quotes protect delimiters.
std::vector<std::string> csvCells(std::string_view line);

// The word-list text of an imported file: one line per row with a word, its cells tidied and
// joined by ", "; a leading header row ("term", "word", "words", "word or phrase") and byte
// order marks are dropped.
std::string csvToWordList(std::string_view text);

}  // namespace quendra

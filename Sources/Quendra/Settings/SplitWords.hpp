#pragma once
// The program's common word splitter: the text cut at every character that is neither a letter
// nor a number (a grapheme cluster counts as one character), empty pieces dropped.
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

std::vector<std::string> splitWords(std::string_view text);

// The lookup form of a word or phrase: lower-cased, split into words, joined by single blanks.
std::string wordKey(std::string_view text);

// The number of blank-separated pieces of the text ("hands-free ended: 3 words kept").
size_t blankSeparatedWordCount(std::string_view text);

}  // namespace quendra

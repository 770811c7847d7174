#pragma once
// What the end-phrase checks share: the command word in force and the text left before a phrase.
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// The command word in force, lower-cased (read afresh from the user defaults).
std::string currentCommandWord();

// The text trimmed of blanks, commas, semicolons, colons, hyphens, en and em dashes and line
// feeds at both ends; a full stop or question mark stays.
std::string trimmedBeforePhrase(std::string_view text);

// The words joined with nothing between, after folding a leading command word into "power".
std::string foldedTarget(const std::vector<std::string>& words, std::string_view commandWord);

}  // namespace quendra

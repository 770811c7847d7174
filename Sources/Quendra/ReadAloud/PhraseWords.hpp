#pragma once
// The word lists read and stop phrases are compared on: lower case, cut at every character that is
// neither a letter nor a number; and the sound-alikes of a phrase word ("read": "red", "reed").
#include <string>
#include <string_view>
#include <vector>

namespace quendra::ReadAloud {

std::vector<std::string> phraseWords(std::string_view text);
std::vector<std::string> soundAlikesOf(const std::string& word);

}  // namespace quendra::ReadAloud

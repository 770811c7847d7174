#pragma once
// The printed forms the auto-add suite compares: the dictionary and suggestion digests, a
// notice, and lists in the suite's standard form.
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::DictionaryAutoAdd {

std::string dictionaryDigest(const std::vector<DictionaryEntry>& entries);
std::string suggestionDigest(const std::vector<DictionarySuggestion>& suggestions);
std::string noticeDigest(const std::optional<WordNotices::Notice>& notice);
// ["a", "b"]: texts quoted.
std::string textList(const std::vector<std::string>& items);
// [a, b]: values printed as they are (numbers, Bools).
std::string valueList(const std::vector<std::string>& items);
std::string boolText(bool value);

}  // namespace quendra::DictionaryAutoAdd

#pragma once
// The symbols Kokoro's Mandarin voices read: one symbol for a syllable's initial, one for its
// final (a bopomofo letter for a simple final, a fixed Chinese character for a compound one),
// "ㄦ" when the syllable is r-coloured, then the tone digit. Also the punctuation the front end
// keeps in the phoneme string. Constant tables, built once.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir::MandarinBopomofoMap {

// Pinyin initial to symbol (21), the order initials are tried in (two-letter ones first), pinyin
// final to symbol (38; "v" is ü, "ii" the i after z/c/s, "iii" the i after zh/ch/sh/r).
const std::unordered_map<std::string, std::string>& initials();
const std::vector<std::string>& initialOrder();
const std::unordered_map<std::string, std::string>& finals();
// The 15 characters kept in the phoneme string: ; : , . ! ? / — … " ( ) “ ” and the space.
const std::unordered_set<std::string>& punctuation();

// The code of one syllable, or nothing when the tables cannot write its base. A tone outside 1-5
// adds no digit.
std::optional<std::string> encode(std::string_view base, int tone, bool erhua);

}  // namespace velomir::MandarinBopomofoMap

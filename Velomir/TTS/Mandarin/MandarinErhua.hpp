#pragma once
// Erhua: when a written 儿 (or 兒) is an "r" colouring of the syllable before it rather than a
// syllable of its own, and the folding of such suffixes into the syllables before them.
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace velomir::MandarinErhua {

// Words whose final 儿 always merges (8), and words and endings whose final 儿 never does (44).
const std::unordered_set<std::string>& mustErhua();
const std::unordered_set<std::string>& notErhua();

// Whether the word's final 儿 is an erhua suffix; a one-character word is judged with up to two
// characters read just before it (`previous`), and never without any.
bool isErhuaWord(const std::vector<std::string>& word, const std::vector<std::string>& previous);

// Folds every "er" marked as a suffix into the syllable before it (which gains `erhua` and keeps
// its tone), unless that syllable is empty or another "er".
void mergeSuffixes(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

}  // namespace velomir::MandarinErhua

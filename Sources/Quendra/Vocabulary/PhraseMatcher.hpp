#pragma once
// The program-wide tokenizer (lower-cased runs of letters and digits with their ranges) and the
// character-level similarity of two texts.
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quendra {

namespace PhraseMatcher {

struct Word {
    std::string word;  // lower-cased
    unicode::TextRange range;  // byte range in the given text
    bool operator==(const Word&) const = default;
};

std::vector<Word> words(std::string_view text);

}  // namespace PhraseMatcher

// 1 minus the Levenshtein distance over the longer length, on grapheme clusters compared after
// canonical normalization, case-sensitive; two empty texts give 1.
double textSimilarity(std::string_view a, std::string_view b);

}  // namespace quendra

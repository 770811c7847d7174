#pragma once
// The program-wide tokenizer (lower-cased runs of letters and numbers with their ranges), the
// word trie that rewrites listed phrases in one left-to-right pass, and the character-level
// similarity of two texts.
#include "Platform/Unicode/TextScanning.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quendra {

class PhraseMatcher {
public:
    struct Word {
        std::string word;          // lower-cased
        unicode::TextRange range;  // byte range in the given text
        bool operator==(const Word&) const = default;
    };

    // The text's words in text order: maximal runs of characters whose first code point is a
    // letter or a number; everything else (apostrophes and hyphens too) separates words.
    static std::vector<Word> words(std::string_view text);

    // Inserts the (phrase, replacement) pairs in order; a later pair for the same word sequence
    // replaces an earlier one, and a phrase without words is skipped. Phrases match whatever
    // separates their words ("zor blat" = "zor-blat" = "Zor, blat").
    explicit PhraseMatcher(const std::vector<std::pair<std::string, std::string>>& pairs);

    // The text with the longest listed phrase at each word replaced, left to right, matches
    // never overlapping and replacements never matched again; all other text is kept.
    std::string replace(std::string_view text) const;

    // The number of distinct phrases that carry a replacement.
    int64_t count() const noexcept { return count_; }

private:
    struct Node {
        // Keyed by the next word, lower-cased and in NFC, so canonically equivalent words meet.
        std::unordered_map<std::string, std::unique_ptr<Node>> next;
        std::optional<std::string> replacement;
    };

    void insert(std::string_view phrase, const std::string& replacement);

    Node root_;
    int64_t count_ = 0;
};

// 1 minus the Levenshtein distance over the longer length, on grapheme clusters compared after
// canonical normalization, case-sensitive; two empty texts give 1.
double textSimilarity(std::string_view a, std::string_view b);

}  // namespace quendra

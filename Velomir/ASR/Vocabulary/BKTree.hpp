#pragma once
// A Burkhard-Keller tree over custom vocabulary terms: finds every term within a small edit
// distance of a heard word without comparing the word with every term. Built once, then only
// searched; a built tree is immutable, so any number of searches may run on it at once.
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class BKTree {
public:
    struct Node {
        CustomVocabularyTerm term;
        std::string normalizedText;  // the term's textLowercased
        // Edit distance to this node -> index in nodes() of the child holding that subtree.
        std::map<int, std::size_t> children;
        std::vector<std::string> characters;  // normalizedText as user-perceived characters
    };

    struct SearchResult {
        CustomVocabularyTerm term;
        std::string normalizedText;
        int distance = 0;  // between the lower-cased query and normalizedText
        bool operator==(const SearchResult&) const = default;
    };

    BKTree() = default;
    explicit BKTree(const std::vector<CustomVocabularyTerm>& terms);

    // Every term whose key is within `maxDistance` edits of the lower-cased query, in no
    // meaningful order. A negative distance finds nothing.
    std::vector<SearchResult> search(std::string_view query, int maxDistance) const;

    bool isEmpty() const noexcept { return nodes_.empty(); }
    // The number of terms the tree was built from, duplicates included.
    std::size_t termCount() const noexcept { return termCount_; }
    // All nodes; the root is the first, and children point into this list.
    const std::vector<Node>& nodes() const noexcept { return nodes_; }

private:
    std::vector<Node> nodes_;
    std::size_t termCount_ = 0;
};

}  // namespace velomir

/*
 * Splits text into words, walks a trie of word sequences to rewrite phrases, and scores two texts
 * by edit distance. Phrases enter the trie and texts run through it by the same tokenizer and the
 * same NFC form; if one side changed alone, lookups would miss. Text between matches is copied by
 * its original byte ranges, which keeps its punctuation and case.
 */
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <numeric>

namespace quendra {

std::vector<PhraseMatcher::Word> PhraseMatcher::words(std::string_view text) {
    std::vector<Word> result;
    for (auto range : unicode::letterOrDigitRuns(text))
        result.push_back({unicode::lowercased(text.substr(range.begin, range.end - range.begin)), range});
    return result;
}

PhraseMatcher::PhraseMatcher(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [phrase, replacement] : pairs) insert(phrase, replacement);
}

void PhraseMatcher::insert(std::string_view phrase, const std::string& replacement) {
    auto phraseWords = words(phrase);
    if (phraseWords.empty()) return;
    Node* node = &root_;
    for (const auto& word : phraseWords) {
        auto& child = node->next[unicode::normalizedNFC(word.word)];
        if (!child) child = std::make_unique<Node>();
        node = child.get();
    }
    // Counts a phrase at its first replacement only; a duplicate overwrites the text below and
    // leaves the count alone.
    if (!node->replacement) ++count_;
    node->replacement = replacement;
}

std::string PhraseMatcher::replace(std::string_view text) const {
    if (count_ < 1) return std::string(text);
    auto textWords = words(text);
    std::vector<std::string> keys;
    keys.reserve(textWords.size());
    for (const auto& word : textWords) keys.push_back(unicode::normalizedNFC(word.word));

    std::string output;
    output.reserve(text.size());
    size_t copyFrom = 0;
    size_t i = 0;
    while (i < keys.size()) {
        const Node* node = &root_;
        const std::string* replacement = nullptr;
        size_t after = i;
        for (size_t j = i; j < keys.size(); ++j) {
            auto found = node->next.find(keys[j]);
            if (found == node->next.end()) break;
            node = found->second.get();
            // The walk goes on after a hit. With "a b" and "a b c d" listed, "a b c x" falls back
            // to "a b": after stays 2 although "c" was reached.
            if (node->replacement) {
                replacement = &*node->replacement;
                after = j + 1;
            }
        }
        if (!replacement) {
            ++i;
            continue;
        }
        output.append(text.substr(copyFrom, textWords[i].range.begin - copyFrom));
        output.append(*replacement);
        copyFrom = textWords[after - 1].range.end;
        i = after;
    }
    output.append(text.substr(copyFrom));
    return output;
}

double textSimilarity(std::string_view a, std::string_view b) {
    auto left = unicode::characters(a);
    auto right = unicode::characters(b);
    // Keeps the division at the end from becoming 0/0.
    if (left.empty() && right.empty()) return 1.0;
    std::vector<size_t> row(right.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= left.size(); ++i) {
        // One row serves the whole table: diagonal holds the previous row's value for the column
        // to the left, which row[j - 1] has already overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= right.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    double longer = static_cast<double>(std::max(left.size(), right.size()));
    return 1.0 - static_cast<double>(row.back()) / longer;
}

}  // namespace quendra

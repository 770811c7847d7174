#pragma once
// Punctuation a recognizer can leave between two sentences that belongs to neither: a mark
// standing alone after a sentence's closing mark and before the next word ("rain. ' I left"), or a
// second closing mark ("spring.. Please"), as two chunks merged at a seam or a window whose speech
// begins at once can give. No reader writes these: a result's text and its token times leave them
// out.
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <cstddef>
#include <vector>

namespace velomir {

// For each of `ids`, whether it is such a mark: a piece of punctuation alone (its word mark aside)
// at the text's start or after a piece that ends a sentence (". ? !" and the full-width forms),
// with only such pieces between, and standing alone: the next other piece opens a word, or none
// follows. The last of them, when the next piece continues it instead ("¿" written onto "Qué"),
// stays. Ids without a piece are never marked and end nothing.
std::vector<bool> strayPunctuationTokens(const std::vector<int>& ids, const TokenVocabulary& vocabulary);

// `values` without the entries `marked` marks; a list of another length than `marked` is left as
// it is.
template <typename T>
void removeMarked(std::vector<T>& values, const std::vector<bool>& marked) {
    if (values.size() != marked.size()) return;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!marked[k]) values[kept++] = std::move(values[k]);
    values.resize(kept);
}

}  // namespace velomir

#pragma once
// Vocabulary look-ups shared by seam merging and gap repair.
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <string>
#include <string_view>

namespace velomir::chunked {

// The piece of a token id; null for an id the vocabulary does not hold.
inline const std::string* pieceOf(const TokenVocabulary& vocabulary, int token) {
    const auto found = vocabulary.find(token);
    return found == vocabulary.end() ? nullptr : &found->second;
}

// A piece that begins a word starts with the word mark U+2581 or, in some vocabularies, a blank.
inline bool opensWord(std::string_view piece) {
    return piece.starts_with("\u2581") || piece.starts_with(" ");
}

// The piece without one leading word mark or blank.
inline std::string_view withoutWordMark(std::string_view piece) {
    if (piece.starts_with("\u2581")) return piece.substr(3);
    if (piece.starts_with(" ")) return piece.substr(1);
    return piece;
}

}  // namespace velomir::chunked

#pragma once
// For tests: a tokenizer whose vocabulary is the word mark and every printable ASCII character,
// one piece each, so a text's token count is 1 + its length (blanks become marks).
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"
#include "tools/mlbundle/SentencePieceModel.hpp"

namespace velomir::testing {

inline SentencePieceTokenizer characterTokenizer() {
    std::vector<mlbundle::SentencePieceEntry> pieces{{"\u2581", -1}};
    for (char c = '!'; c <= '~'; ++c) pieces.push_back({std::string(1, c), -1});
    const std::string model = mlbundle::sentencePieceModel(pieces);
    return SentencePieceTokenizer({reinterpret_cast<const std::uint8_t*>(model.data()), model.size()});
}

}  // namespace velomir::testing

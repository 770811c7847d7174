#pragma once
// Byte-level byte-pair encoding, the GPT-2 form: a piece's UTF-8 bytes become one printable
// symbol each (bytes 33-126, 161-172 and 174-255 stand for themselves; the other 68, in
// increasing order, for U+0100 upward), then adjacent symbols merge by rank on the shared merge
// loop (lowest rank first, the leftmost of equal ranks, one pair a pass), and every final symbol
// found in the vocabulary gives its id; the rest are dropped (there is no unknown token).
// How pieces are cut out of a text is the tokenizer's. Immutable once built.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class ByteLevelBpe {
public:
    // Rank keys are "left right"; a key listed twice keeps the rank it was given last.
    ByteLevelBpe(std::unordered_map<std::string, int> vocab, std::unordered_map<std::string, std::size_t> mergeRank);

    // The symbol of each byte value, as UTF-8.
    static const std::array<std::string, 256>& byteChars();
    static std::vector<std::string> byteLevelSymbols(std::string_view piece);

    std::vector<std::string> applyMerges(std::vector<std::string> symbols) const;
    // Appends the ids of one piece's merged symbols to `ids`.
    void encodePiece(std::string_view piece, std::vector<int>& ids) const;

    const std::unordered_map<std::string, int>& vocab() const noexcept { return vocab_; }
    const std::unordered_map<std::string, std::size_t>& mergeRank() const noexcept { return mergeRank_; }

private:
    std::unordered_map<std::string, int> vocab_;
    std::unordered_map<std::string, std::size_t> mergeRank_;
};

}  // namespace velomir

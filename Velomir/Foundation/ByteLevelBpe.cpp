/*
 * Encodes a piece of text as token ids by way of its bytes. Each byte becomes one visible
 * character, the merges join these characters by rank, and the resulting symbols are looked up in
 * the vocabulary.
 */
#include "Velomir/Foundation/ByteLevelBpe.hpp"

#include "Velomir/Foundation/BpeMerge.hpp"

#include <optional>

namespace velomir {

namespace {

std::string utf8(char32_t scalar) {
    std::string out;
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else {  // every symbol lies below U+0800
        // Two-byte form: U+0120 becomes the bytes 0xC4 0xA0.
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
    return out;
}

std::array<std::string, 256> makeByteChars() {
    std::array<std::string, 256> chars;
    char32_t next = 0x100;
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The 68 bytes outside these ranges take the characters from U+0100 on in byte order, so
        // the order of the loop is part of the mapping: byte 0 gives U+0100 and the blank, byte
        // 32, gives U+0120.
        const bool printable = (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || byte >= 174;
        chars[byte] = utf8(printable ? char32_t(byte) : next++);
    }
    return chars;
}

}  // namespace

ByteLevelBpe::ByteLevelBpe(std::unordered_map<std::string, int> vocab,
                           std::unordered_map<std::string, std::size_t> mergeRank)
    : vocab_(std::move(vocab)), mergeRank_(std::move(mergeRank)) {}

const std::array<std::string, 256>& ByteLevelBpe::byteChars() {
    static const std::array<std::string, 256> chars = makeByteChars();
    return chars;
}

std::vector<std::string> ByteLevelBpe::byteLevelSymbols(std::string_view piece) {
    std::vector<std::string> symbols;
    symbols.reserve(piece.size());
    for (const char byte : piece) symbols.push_back(byteChars()[static_cast<unsigned char>(byte)]);
    return symbols;
}

std::vector<std::string> ByteLevelBpe::applyMerges(std::vector<std::string> symbols) const {
    std::string key;
    mergeByRank(symbols, [&](std::string_view left, std::string_view right) -> std::optional<std::size_t> {
        // A blank separates the parts without ambiguity, since no byte is mapped to a blank. The
        // buffer is reused between lookups.
        key.assign(left).append(" ").append(right);
        const auto found = mergeRank_.find(key);
        if (found == mergeRank_.end()) return std::nullopt;
        return found->second;
    });
    return symbols;
}

// Ids are appended to what the caller already has; a symbol missing from the vocabulary adds none.
void ByteLevelBpe::encodePiece(std::string_view piece, std::vector<int>& ids) const {
    for (const auto& symbol : applyMerges(byteLevelSymbols(piece)))
        if (const auto found = vocab_.find(symbol); found != vocab_.end()) ids.push_back(found->second);
}

}  // namespace velomir

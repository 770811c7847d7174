#pragma once
// The reader of a SentencePiece model file (tokenizer.model): a protobuf message in the standard
// wire format, of which only the pieces' texts and scores are read. Every other field (trainer
// and normalizer settings, piece types) is skipped by its wire type.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velomir::SentencePieceProto {

struct Piece {
    std::string piece;  // may hold the word mark U+2581; empty when the entry has none
    float score = 0;    // 0 when the entry has none
    bool operator==(const Piece&) const = default;
};

class ParseError : public std::runtime_error {
public:
    enum class Case { invalidData, unexpectedEnd, invalidUtf8 };
    explicit ParseError(Case errorCase);
    Case errorCase() const noexcept { return case_; }
    bool operator==(const ParseError& other) const noexcept { return case_ == other.case_; }

private:
    Case case_;
};

// The base-128 varint at `position` (advanced past it), reading no byte at or after `end`.
// Throws unexpectedEnd when the input ends inside it, invalidData when a tenth byte still says
// another follows.
std::uint64_t readVarint(std::span<const std::uint8_t> bytes, std::size_t end, std::size_t& position);

// The text (field 1) and score (field 2) of the piece entry in bytes[start, end); invalidData for
// a score that is not a finite number.
std::pair<std::string, float> parsePiece(std::span<const std::uint8_t> bytes, std::size_t start,
                                         std::size_t end);

// The vocabulary of a whole model file, in file order; an empty file has none.
std::vector<Piece> parsePieces(std::span<const std::uint8_t> bytes);

}  // namespace velomir::SentencePieceProto

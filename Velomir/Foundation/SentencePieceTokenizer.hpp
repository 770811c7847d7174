#pragma once
// Text to the ids of a SentencePiece unigram vocabulary: the best-scoring segmentation over
// Unicode scalars, with the UTF-8 byte pieces standing in for characters the vocabulary lacks.
// No normalizer of the model file is applied; the only change to the text is the word marking
// of encode(). An immutable value once built.
#include "Velomir/Foundation/SentencePieceProto.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class SentencePieceTokenizer {
public:
    // The byte pieces' ids by byte value; nothing where the vocabulary has no "<0xHH>" piece.
    using ByteTable = std::array<std::optional<std::int64_t>, 256>;

    // Reads a model file; throws SentencePieceProto::ParseError.
    explicit SentencePieceTokenizer(std::span<const std::uint8_t> data);
    SentencePieceTokenizer() = default;  // an empty vocabulary

    // "▁" + the text with every blank replaced by "▁", segmented; nothing for an empty text.
    std::vector<std::int64_t> encode(std::string_view text) const;
    // The segmentation of a text already in marked form.
    std::vector<std::int64_t> encodeMarked(std::string_view marked) const;
    // The ids of the scalar's UTF-8 bytes, or nothing when any byte has no piece.
    static std::vector<std::int64_t> byteFallbackIds(char32_t scalar, const ByteTable& byteToId);

    const std::vector<SentencePieceProto::Piece>& pieces() const noexcept { return pieces_; }
    // The id of a piece text (the last entry when a text occurs twice).
    std::optional<std::int64_t> pieceId(std::string_view piece) const;
    std::size_t maxPieceLength() const noexcept { return maxPieceLength_; }
    const ByteTable& byteToId() const noexcept { return byteToId_; }
    float unknownScore() const noexcept { return unknownScore_; }

private:
    std::vector<SentencePieceProto::Piece> pieces_;
    std::unordered_map<std::string, std::int64_t> pieceToId_;
    std::size_t maxPieceLength_ = 0;
    ByteTable byteToId_{};
    float unknownScore_ = -10.0f;
};

}  // namespace velomir

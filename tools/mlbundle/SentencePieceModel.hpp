#pragma once
// Writes SentencePiece model files (tokenizer.model) as the trainer does: a protobuf message with
// the pieces (text, score, type), the trainer settings and the normalizer settings. Only the
// fields a unigram model file carries are written; the readers must skip all but the pieces.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mlbundle {

// The protobuf wire format's building blocks, appended to `out`.
namespace protobuf {
enum class WireType : std::uint8_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };
void appendVarint(std::string& out, std::uint64_t value);
void appendKey(std::string& out, std::uint32_t field, WireType type);
void appendVarintField(std::string& out, std::uint32_t field, std::uint64_t value);
void appendBytesField(std::string& out, std::uint32_t field, std::string_view bytes);
void appendFloatField(std::string& out, std::uint32_t field, float value);
}  // namespace protobuf

struct SentencePieceEntry {
    enum class Type : std::uint8_t { normal = 1, unknown = 2, control = 3, userDefined = 4, byte = 6 };
    std::string piece;
    float score = 0;
    Type type = Type::normal;
};

// <unk>, <s> and </s> as the trainer puts them first (unknown and control pieces, score 0).
std::vector<SentencePieceEntry> specialPieces();
// The 256 byte pieces "<0x00>" ... "<0xFF>" of a byte-fallback vocabulary, score 0.
std::vector<SentencePieceEntry> bytePieces();

// A whole unigram model file holding `pieces` in order, with byte fallback on and the NFKC
// normalizer named (its character map left out).
std::string sentencePieceModel(const std::vector<SentencePieceEntry>& pieces);

}  // namespace mlbundle

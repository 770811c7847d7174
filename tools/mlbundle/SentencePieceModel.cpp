/*
 * Serializes a SentencePiece model by hand, without a protobuf library. The protobuf helpers
 * append keys and values to a string, and sentencePieceModel nests them by building each
 * submessage in its own string first, because its byte length must precede it. Callers assemble
 * the piece list, in which position is the token id.
 */
#include "tools/mlbundle/SentencePieceModel.hpp"

#include <bit>
#include <cstdio>

namespace mlbundle {

namespace protobuf {

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The do-while makes zero still produce one byte.
void appendVarint(std::string& out, std::uint64_t value) {
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (value);
}

void appendKey(std::string& out, std::uint32_t field, WireType type) {
    // The field number sits above three type bits, so fields from 16 up need a longer key: field
    // 35 as a varint is 280, written 98 02.
    appendVarint(out, (static_cast<std::uint64_t>(field) << 3) | static_cast<std::uint8_t>(type));
}

void appendVarintField(std::string& out, std::uint32_t field, std::uint64_t value) {
    appendKey(out, field, WireType::varint);
    appendVarint(out, value);
}

void appendBytesField(std::string& out, std::uint32_t field, std::string_view bytes) {
    appendKey(out, field, WireType::lengthDelimited);
    appendVarint(out, bytes.size());
    out.append(bytes);
}

void appendFloatField(std::string& out, std::uint32_t field, float value) {
    appendKey(out, field, WireType::fixed32);
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Shifting emits the bytes little-endian, as the wire format requires, whatever the host's
    // byte order: 1.0 gives 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

}  // namespace protobuf

std::vector<SentencePieceEntry> specialPieces() {
    using Type = SentencePieceEntry::Type;
    return {{"<unk>", 0, Type::unknown}, {"<s>", 0, Type::control}, {"</s>", 0, Type::control}};
}

std::vector<SentencePieceEntry> bytePieces() {
    std::vector<SentencePieceEntry> pieces;
    for (unsigned byte = 0; byte < 256; ++byte) {
        // "<0xFF>" is six characters plus the terminator, so eight bytes are enough.
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", byte);
        pieces.push_back({name, 0, SentencePieceEntry::Type::byte});
    }
    return pieces;
}

std::string sentencePieceModel(const std::vector<SentencePieceEntry>& pieces) {
    using namespace protobuf;
    std::string model;
    for (const auto& entry : pieces) {
        std::string piece;
        appendBytesField(piece, 1, entry.piece);
        appendFloatField(piece, 2, entry.score);
        // Normal is the schema's default type, so leaving it out reads back the same.
        if (entry.type != SentencePieceEntry::Type::normal)
            appendVarintField(piece, 3, static_cast<std::uint8_t>(entry.type));
        appendBytesField(model, 1, piece);
    }
    std::string trainer;  // TrainerSpec: model_type UNIGRAM, vocab_size, byte_fallback, ids
    appendVarintField(trainer, 3, 1);
    appendVarintField(trainer, 4, pieces.size());
    appendVarintField(trainer, 35, 1);
    // The unknown, begin and end ids are fixed at 0, 1 and 2, which holds only if `pieces` starts
    // with specialPieces() in its order.
    appendVarintField(trainer, 40, 0);
    appendVarintField(trainer, 41, 1);
    appendVarintField(trainer, 42, 2);
    // Protobuf sign-extends a negative int32 to 64 bits, so -1 is all ones and takes ten bytes.
    appendVarintField(trainer, 43, ~std::uint64_t{0});  // pad_id -1, as the trainer writes it
    appendBytesField(model, 2, trainer);
    std::string normalizer;  // NormalizerSpec: name, add_dummy_prefix, remove_extra_whitespaces
    appendBytesField(normalizer, 1, "nmt_nfkc");
    appendVarintField(normalizer, 3, 1);
    appendVarintField(normalizer, 4, 1);
    appendBytesField(model, 3, normalizer);
    return model;
}

}  // namespace mlbundle

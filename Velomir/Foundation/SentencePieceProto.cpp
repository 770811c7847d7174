/*
 * Walks protobuf wire data with a single moving position and collects the text and score of each
 * piece entry. parsePieces steps through the top-level fields and gives the range of each
 * length-delimited field 1 to parsePiece, which steps through the entry with the same readField.
 * Offsets are absolute in the whole file at both levels; only the end bound narrows. Damage is
 * thrown as a ParseError, so no partial vocabulary is returned.
 */
#include "Velomir/Foundation/SentencePieceProto.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <bit>
#include <cmath>

namespace velomir::SentencePieceProto {

namespace {

const char* description(ParseError::Case errorCase) {
    switch (errorCase) {
    case ParseError::Case::invalidData: return "SentencePiece model: invalid data";
    case ParseError::Case::unexpectedEnd: return "SentencePiece model: unexpected end of data";
    case ParseError::Case::invalidUtf8: return "SentencePiece model: a piece is not valid UTF-8";
    }
    return "SentencePiece model: invalid data";
}

// The wire types readField can step over. Any other value is invalidData, because without a known
// payload size the start of the next field cannot be found.
enum WireType : std::uint64_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

// For a varint field begin stays 0 and the value is dropped, so callers must check wireType before
// using the range.
struct Field {
    std::uint64_t number = 0;
    std::uint64_t wireType = 0;
    std::size_t begin = 0;  // the payload of a length-delimited or fixed-width field
    std::size_t end = 0;
};

// `count` more bytes from `position`, within `end`; moves past them.
std::size_t take(std::size_t count, std::size_t end, std::size_t& position) {
    // Compares with what is left instead of adding, so a huge count cannot wrap around. This needs
    // position to be at most end, which readVarint ensures by stopping at end.
    if (count > end - position) throw ParseError(ParseError::Case::unexpectedEnd);
    const std::size_t begin = position;
    position += count;
    return begin;
}

// The field that starts at `position`, which is moved past it.
Field readField(std::span<const std::uint8_t> bytes, std::size_t end, std::size_t& position) {
    // The key packs both parts: 0x0A is field 1 with wire type 2, and 0x15 (21) is field 2 with
    // wire type 5.
    const std::uint64_t key = readVarint(bytes, end, position);
    Field field{key >> 3, key & 7};
    switch (field.wireType) {
    case varint: readVarint(bytes, end, position); break;
    case fixed64: field.begin = take(8, end, position); break;
    case fixed32: field.begin = take(4, end, position); break;
    case lengthDelimited: {
        const std::uint64_t length = readVarint(bytes, end, position);
        // A length past the signed range is no byte count; it cannot fit what is left either.
        if (length > static_cast<std::uint64_t>(INT64_MAX)) throw ParseError(ParseError::Case::unexpectedEnd);
        field.begin = take(static_cast<std::size_t>(length), end, position);
        break;
    }
    default: throw ParseError(ParseError::Case::invalidData);
    }
    // Each case has moved position past its payload, so this is the payload's end.
    field.end = position;
    return field;
}

}  // namespace

ParseError::ParseError(Case errorCase) : std::runtime_error(description(errorCase)), case_(errorCase) {}

// Gathers seven bits per byte, lowest group first: AC 02 gives 44 + (2 << 7) = 300. On success
// position is just after the last byte used.
std::uint64_t readVarint(std::span<const std::uint8_t> bytes, std::size_t end, std::size_t& position) {
    std::uint64_t value = 0;
    for (int index = 0; index < 10; ++index) {
        if (position >= end || position >= bytes.size()) throw ParseError(ParseError::Case::unexpectedEnd);
        const std::uint8_t byte = bytes[position++];
        // Nine bytes supply 63 bits, so the tenth has room for bit 63 alone; its other value bits
        // are dropped.
        if (index == 9) {
            if (byte & 0x80) throw ParseError(ParseError::Case::invalidData);
            return value | (static_cast<std::uint64_t>(byte & 1) << 63);
        }
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * index);
        if (!(byte & 0x80)) return value;
    }
    return value;
}

// Fields may come in any order, and a repeated one replaces the earlier value. The end bound keeps
// a damaged length inside the entry from reading into the next entry.
std::pair<std::string, float> parsePiece(std::span<const std::uint8_t> bytes, std::size_t start,
                                         std::size_t end) {
    std::pair<std::string, float> result{std::string(), 0.0f};
    std::size_t position = start;
    while (position < end) {
        const Field field = readField(bytes, end, position);
        if (field.number == 1 && field.wireType == lengthDelimited) {
            std::string text(reinterpret_cast<const char*>(bytes.data()) + field.begin, field.end - field.begin);
            if (!unicode::isValidUTF8(text)) throw ParseError(ParseError::Case::invalidUtf8);
            result.first = std::move(text);
        } else if (field.number == 2 && field.wireType == fixed32) {
            result.second = foundation::littleEndianFloat(bytes.data() + field.begin);
            // A log probability of a model: never NaN or infinite.
            if (!std::isfinite(result.second)) throw ParseError(ParseError::Case::invalidData);
        }
    }
    return result;
}

std::vector<Piece> parsePieces(std::span<const std::uint8_t> bytes) {
    std::vector<Piece> pieces;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const Field field = readField(bytes, bytes.size(), position);
        // An entry with no text or score is still pushed, because the tokenizer uses a piece's
        // index as its id and dropping one would shift all later ids.
        if (field.number == 1 && field.wireType == lengthDelimited) {
            auto [text, score] = parsePiece(bytes, field.begin, field.end);
            pieces.push_back({std::move(text), score});
        }
    }
    return pieces;
}

}  // namespace velomir::SentencePieceProto

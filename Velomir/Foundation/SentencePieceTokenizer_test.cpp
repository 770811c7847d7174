/*
 * Tests the model reader and the tokenizer on files built in memory. The helper tokenizer() turns
 * a list of entries into model bytes and loads them, so an entry's place in the list is the id the
 * tests expect; parseFailure() loads bytes that should be refused and returns the error's case.
 * Damaged input is mostly written byte by byte, as the entry builder is meant for whole models.
 */
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"

#include "Velomir/Foundation/testdata/TextBytes.hpp"
#include "tools/mlbundle/SentencePieceModel.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using mlbundle::SentencePieceEntry;
using SentencePieceProto::ParseError;

using velomir::testing::bytesOf;

// The local model string can go away on return, because parsing copies the piece texts into the
// tokenizer.
SentencePieceTokenizer tokenizer(const std::vector<SentencePieceEntry>& pieces) {
    const std::string model = mlbundle::sentencePieceModel(pieces);
    return SentencePieceTokenizer(bytesOf(model));
}

ParseError::Case parseFailure(const std::string& bytes) {
    try {
        SentencePieceTokenizer{bytesOf(bytes)};
    } catch (const ParseError& error) {
        return error.errorCase();
    }
    // ADD_FAILURE records the failure but does not return, so a value is still needed below; the
    // test fails even where that value equals the expected case.
    ADD_FAILURE() << "no parse error";
    return ParseError::Case::invalidData;
}

TEST(SentencePieceProto, ReadsPiecesOfARealModelFileSkippingEverythingElse) {
    auto entries = mlbundle::specialPieces();
    entries.push_back({"\u2581hello", -3.5f});
    entries.push_back({"lo", -12.0f});
    const std::string model = mlbundle::sentencePieceModel(entries);
    const auto pieces = SentencePieceProto::parsePieces(bytesOf(model));
    // Three special pieces come first, then the two added here, so "▁hello" has index 3.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], (SentencePieceProto::Piece{"<unk>", 0}));
    EXPECT_EQ(pieces[3], (SentencePieceProto::Piece{"\u2581hello", -3.5f}));

    const SentencePieceTokenizer built(bytesOf(model));
    // The lowest score is -12, and the unknown step lies 10 below it.
    EXPECT_EQ(built.unknownScore(), -22.0f);
    EXPECT_EQ(built.maxPieceLength(), 6u);  // "▁hello" in scalars, not bytes

    // Unknown fields inside an entry (a varint 3, a length-delimited 99) change nothing.
    std::string entry;
    mlbundle::protobuf::appendBytesField(entry, 1, "ab");
    mlbundle::protobuf::appendVarintField(entry, 3, 4);
    // Field 99 needs a two-byte key, 9A 06 (99 * 8 + 2 = 794). The score is written after both
    // unknown fields, so it reads correctly only if each was skipped by its exact size.
    mlbundle::protobuf::appendBytesField(entry, 99, "zz");
    mlbundle::protobuf::appendFloatField(entry, 2, -1.5f);
    std::string file;
    mlbundle::protobuf::appendBytesField(file, 1, entry);
    EXPECT_EQ(SentencePieceProto::parsePieces(bytesOf(file)),
              (std::vector<SentencePieceProto::Piece>{{"ab", -1.5f}}));
}

TEST(SentencePieceProto, EmptyAndPositiveVocabulariesScoreTheUnknownStepAtMinusTen) {
    const SentencePieceTokenizer empty(bytesOf(""));
    EXPECT_TRUE(empty.pieces().empty());
    EXPECT_EQ(empty.maxPieceLength(), 0u);
    EXPECT_EQ(empty.unknownScore(), -10.0f);
    // The marked text has four scalars, each an unknown step with no byte piece to stand in, so no
    // ids come out.
    EXPECT_TRUE(empty.encode("abc").empty());
    // Both scores are above 0, so the lowest stays at its starting 0 and the unknown score at -10.
    EXPECT_EQ(tokenizer({{"a", 2.0f}, {"b", 0.5f}}).unknownScore(), -10.0f);
}

TEST(SentencePieceProto, DamagedFilesFailWithTheirCase) {
    std::string longText;
    mlbundle::protobuf::appendBytesField(longText, 1, "abcdef");
    longText.resize(longText.size() - 2);  // the length says more than is left
    std::string badUtf8;
    std::string entry;
    mlbundle::protobuf::appendBytesField(entry, 1, "\xFF");
    mlbundle::protobuf::appendBytesField(badUtf8, 1, entry);
    // Nine bytes with the continuation bit and then 0x81, which still has it set: the tenth byte
    // of a varint may not ask for another.
    std::string tenBytes(9, '\x80');
    tenBytes.insert(0, "\x08");  // field 1, varint
    tenBytes += '\x81';
    // The explicit size of 5 is needed because the literal holds zero bytes, at which a plain C
    // string would stop.
    std::string nanScore, scoreEntry = std::string("\x15\x00\x00\xC0\x7F", 5);  // field 2, fixed32: a NaN
    // Wrapped as a piece entry because scores are checked only inside one; at the top level field
    // 2 would be skipped.
    mlbundle::protobuf::appendBytesField(nanScore, 1, scoreEntry);
    const struct {
        std::string bytes;
        ParseError::Case expected;
    } cases[] = {
        {"\x08\x80", ParseError::Case::unexpectedEnd},  // ends inside a varint
        {"\x0B", ParseError::Case::invalidData},        // wire type 3
        {"\x0F", ParseError::Case::invalidData},        // wire type 7
        {badUtf8, ParseError::Case::invalidUtf8},
        {longText, ParseError::Case::unexpectedEnd},
        {"\x15\x01\x02", ParseError::Case::unexpectedEnd},  // a fixed32 cut short
        {"\x0A\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", ParseError::Case::unexpectedEnd},  // length -1
        {tenBytes, ParseError::Case::invalidData},
        {nanScore, ParseError::Case::invalidData},
    };
    for (const auto& row : cases) EXPECT_EQ(parseFailure(row.bytes), row.expected);
    // Ten bytes whose last contributes bit 63 read as one value.
    const std::string top = "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01";
    std::size_t position = 0;
    // The first nine bytes add nothing, and the low bit of the tenth is shifted to bit 63.
    EXPECT_EQ(SentencePieceProto::readVarint(bytesOf(top), top.size(), position), std::uint64_t{1} << 63);
    EXPECT_EQ(position, 10u);
}

TEST(SentencePieceTokenizer, BestPathWinsAndRepeatedTextsMapToTheLastEntry) {
    const auto spm = tokenizer({{"\u2581a", -1}, {"\u2581", -2}, {"a", -2}});
    // The text becomes "▁a", where the whole piece scores -1 and beats "▁" plus "a" at -4.
    EXPECT_EQ(spm.encode("a"), (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(spm.encode("").empty());
    // Each blank of a double blank is marked on its own: ▁ ▁ ▁a.
    EXPECT_EQ(spm.encode("  a"), (std::vector<std::int64_t>{1, 1, 0}));
    // Equal scores keep the path found first, the longest last piece.
    const auto ties = tokenizer({{"ab", -2}, {"a", -1}, {"b", -1}});
    // "ab" scores -2, and so do "a" and "b" together.
    EXPECT_EQ(ties.encodeMarked("ab"), (std::vector<std::int64_t>{0}));

    const auto twice = tokenizer({{"x", -1}, {"y", -1}, {"x", -3}});
    EXPECT_EQ(twice.pieces().size(), 3u);
    // Both entries stay in pieces(), but a lookup by text finds the later index, 2.
    EXPECT_EQ(twice.pieceId("x"), 2);
}

TEST(SentencePieceTokenizer, MissingCharactersBecomeTheirBytePiecesOrNothing) {
    auto entries = mlbundle::specialPieces();
    const auto bytes = mlbundle::bytePieces();
    entries.insert(entries.end(), bytes.begin(), bytes.end());
    entries.push_back({"\u2581a", -1});
    entries.push_back({"b", -1});
    const auto withBytes = tokenizer(entries);
    // Byte pieces follow the three special ones, so byte value v has id 3 + v; the next free id is
    // 3 + 256 = 259, taken by "▁a".
    const std::int64_t a = 259, b = 260, c3 = 3 + 0xC3, a9 = 3 + 0xA9;
    EXPECT_EQ(withBytes.encode("a\u00E9b"), (std::vector<std::int64_t>{a, c3, a9, b}));  // é is C3 A9
    EXPECT_EQ(withBytes.byteToId()[0xFF], 3 + 0xFF);

    const auto without = tokenizer({{"\u2581a", -1}, {"b", -1}});
    // With no byte pieces the é disappears from the output, while its neighbours keep their ids.
    EXPECT_EQ(without.encode("a\u00E9b"), (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(SentencePieceTokenizer::byteFallbackIds(U'\u00E9', without.byteToId()).empty());
}

}  // namespace
}  // namespace velomir

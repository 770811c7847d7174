/*
 * Checks inflating against fixed byte streams, then compresses generated text and inflates it
 * again whole, capped, cut and extended. The failure helper turns a thrown Error into its message,
 * so the tests compare complete texts and can tell one kind of refusal from another.
 */
#include "Platform/Foundation/DataCompression.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace foundation {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr auto zlib = CompressionAlgorithm::zlib;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string failure(const Bytes& data, std::size_t maximum) {
    try {
        decompressedData(data, zlib, maximum);
    } catch (const Error& error) {
        // Each refusal must carry the same domain and code; only the message differs.
        EXPECT_TRUE(error.is(kCocoaErrorDomain, CocoaErrorCode::fileReadCorruptFile));
        return error.what();
    }
    // A stream that inflates when it should not shows up as this text in the failed comparison.
    return "(inflated)";
}

TEST(DataCompressionTest, InflatesRawDeflateStreamsAsOtherToolsWriteThem) {
    // Python's zlib.compressobj(level, DEFLATED, -15): a compressed block and a stored one.
    EXPECT_EQ(text(decompressedData(Bytes{0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0xc8, 0x40, 0xa2, 0xb8, 0x00},
                                    zlib, 1024)),
              "hello, hello, hello\n");
    // The cap of 3 equals the output's length, so this also shows that the maximum is inclusive.
    EXPECT_EQ(text(decompressedData(Bytes{0x01, 0x03, 0x00, 0xfc, 0xff, 0x61, 0x62, 0x63}, zlib, 3)), "abc");
    // A zlib-wrapped stream (header 0x78 0x9c) is not raw DEFLATE.
    EXPECT_EQ(failure(Bytes{0x78, 0x9c, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x02, 0x4d, 0x01, 0x27}, 1024),
              "The compressed data is not a valid DEFLATE stream.");
}

TEST(DataCompressionTest, RoundTripsLargeDataAndRefusesWhatInflatesPastTheCap) {
    std::string original;
    // Makes 668,890 bytes: over ten times the 64 KiB output buffer, so inflating takes many
    // rounds, yet less than one 1 MiB input piece.
    for (int line = 0; line < 40000; ++line) original += "line " + std::to_string(line) + "\tvalue\n";
    const Bytes bytes(original.begin(), original.end());
    const auto compressed = compressedData(bytes, zlib);
    EXPECT_LT(compressed.size(), bytes.size() / 4);
    EXPECT_EQ(decompressedData(compressed, zlib, bytes.size()), bytes);
    // One byte less than the text needs is enough to be refused.
    EXPECT_EQ(failure(compressed, bytes.size() - 1),
              "The compressed data inflates past " + std::to_string(bytes.size() - 1) + " bytes.");

    EXPECT_EQ(failure(Bytes(compressed.begin(), compressed.begin() + compressed.size() / 2), bytes.size()),
              "The compressed data ends before its stream does.");
    auto trailing = compressed;
    // The stream itself is still whole; the extra byte is noticed only after zlib has reported the
    // end.
    trailing.push_back(0);
    EXPECT_EQ(failure(trailing, bytes.size()), "The compressed data has bytes after the end of its stream.");
    EXPECT_EQ(failure({}, 16), "The compressed data ends before its stream does.");
    // Compressing nothing still gives a stream with an end, which inflates to zero bytes and so
    // fits even a maximum of 0.
    EXPECT_TRUE(decompressedData(compressedData({}, zlib), zlib, 0).empty());
}

}  // namespace
}  // namespace foundation

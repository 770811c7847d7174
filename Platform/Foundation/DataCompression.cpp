/*
 * Inflates and deflates whole buffers in memory through zlib's streaming calls. Both directions
 * run the same loop: feedNextPiece refills the input once zlib has drained it, one zlib call fills
 * a 64 KiB stack buffer, and what it produced is appended to the output until zlib reports
 * Z_STREAM_END. The z_stream and the consumed count carry the state from round to round. A
 * z_stream has no destructor, so the inflating side calls inflateEnd before each throw inside its
 * loop.
 */
#include "Platform/Foundation/DataCompression.hpp"

#include "Platform/Foundation/Error.hpp"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace foundation {
namespace {

// Used by both directions, so what compressedData writes decompressedData can read.
constexpr int rawDeflateWindowBits = -15;
// zlib counts in unsigned int; larger buffers go through in pieces of this size.
constexpr std::size_t piece = 1u << 20;

Error corrupt(const std::string& why) {
    return Error(kCocoaErrorDomain, CocoaErrorCode::fileReadCorruptFile, "The compressed data " + why + ".");
}

// Hands zlib the next piece of `data` once it has used up the last one.
void feedNextPiece(z_stream& stream, std::span<const std::uint8_t> data, std::size_t& consumed) {
    // Refilling while zlib still holds unread input would overwrite next_in and lose those bytes.
    if (stream.avail_in != 0 || consumed >= data.size()) return;
    // A buffer of 2.5 MiB goes in as 1 MiB, 1 MiB and 0.5 MiB; the cast to uInt below therefore
    // cannot truncate.
    const std::size_t take = std::min(piece, data.size() - consumed);
    stream.next_in = const_cast<Bytef*>(data.data() + consumed);
    stream.avail_in = static_cast<uInt>(take);
    consumed += take;
}

}  // namespace

std::vector<std::uint8_t> decompressedData(std::span<const std::uint8_t> data, CompressionAlgorithm,
                                           std::size_t maximumSize) {
    z_stream stream{};
    if (inflateInit2(&stream, rawDeflateWindowBits) != Z_OK) throw corrupt("could not be read (zlib did not start)");
    std::vector<std::uint8_t> output;
    std::size_t consumed = 0;
    int status = Z_OK;
    std::uint8_t buffer[65536];
    while (status != Z_STREAM_END) {
        feedNextPiece(stream, data, consumed);
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && produced > 0)) {
            // Z_BUF_ERROR means zlib could make no progress. With all the input handed over and
            // used up, the stream was cut short; empty input ends here on the first round.
            const bool cut = status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == data.size();
            inflateEnd(&stream);
            throw corrupt(cut ? "ends before its stream does" : "is not a valid DEFLATE stream");
        }
        // The subtraction cannot wrap, because output never grows past maximumSize. With a maximum
        // of 3 and nothing stored yet, 3 bytes pass and 4 throw.
        if (produced > maximumSize - output.size()) {
            inflateEnd(&stream);
            throw corrupt("inflates past " + std::to_string(maximumSize) + " bytes");
        }
        output.insert(output.end(), buffer, buffer + produced);
    }
    // Leftovers can sit in the piece zlib was reading or in later pieces it was never given.
    const bool trailing = stream.avail_in > 0 || consumed < data.size();
    inflateEnd(&stream);
    if (trailing) throw corrupt("has bytes after the end of its stream");
    return output;
}

std::vector<std::uint8_t> compressedData(std::span<const std::uint8_t> data, CompressionAlgorithm) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(kCocoaErrorDomain, CocoaErrorCode::fileWriteUnknown, "zlib did not start compressing.");
    std::vector<std::uint8_t> output;
    std::size_t consumed = 0;
    std::uint8_t buffer[65536];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        feedNextPiece(stream, data, consumed);
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        // Z_FINISH starts once the last piece is used up, or at once for empty input. The
        // condition then stays true, as zlib needs: Z_FINISH is repeated until the stream's end
        // has been written.
        status = deflate(&stream, consumed == data.size() && stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
        output.insert(output.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    deflateEnd(&stream);
    return output;
}

}  // namespace foundation

#pragma once
// Whole-buffer compression and decompression, backed by zlib. The zlib algorithm is a raw
// DEFLATE stream (RFC 1951: no zlib header, no checksum; zlib's window bits -15).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace foundation {

enum class CompressionAlgorithm { zlib };

// The stream inflated. Compressed input is outside input: a stream that would inflate past
// `maximumSize` bytes fails before more is allocated, as do a corrupt stream, one cut short and
// bytes after its end. Throws foundation::Error (kCocoaErrorDomain, fileReadCorruptFile) whose
// description says which.
std::vector<std::uint8_t> decompressedData(std::span<const std::uint8_t> data, CompressionAlgorithm algorithm,
                                           std::size_t maximumSize);

// The bytes deflated at zlib's default level. Throws foundation::Error when zlib cannot start.
std::vector<std::uint8_t> compressedData(std::span<const std::uint8_t> data, CompressionAlgorithm algorithm);

}  // namespace foundation

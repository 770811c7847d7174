#pragma once
// The one safetensors reader of the package: the 8-byte little-endian header length, the JSON
// header and its tensor entries, every offset checked against the file before any tensor is
// touched. It reports a defect as a SafetensorsDefect (what is wrong, the entry it is in and the
// figures), and each engine words it in its own messages (the Pocket voices, the Chatterbox
// tables and voices). The header length is checked against the file, and against the format's
// own bound (kSafetensorsMaximumHeaderBytes), before the header is parsed, so a damaged length
// never sizes an allocation. SafetensorsFile.hpp reads large files tensor by tensor over it.
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

struct SafetensorsTensor {
    std::string dtype;  // as written ("F32", "F16", "I64", ...)
    std::vector<std::int64_t> shape;
    std::int64_t byteOffset = 0;  // of the tensor's first byte, from the start of the file
    std::int64_t byteCount = 0;
    bool operator==(const SafetensorsTensor&) const = default;
};

class SafetensorsDefect : public std::exception {
public:
    enum class Kind {
        shortFile,         // fewer than 8 bytes; first = the file size
        lengthOutOfRange,  // top bit set; first = the file size, second = the field without that bit
        headerPastEnd,     // the header runs past the file; first = the file size, second = its length
        headerNotJson,     // the JSON parser refused the header; parserError holds its exception
        headerNotObject,   // the header is JSON but not an object
        entryNotObject,    // a tensor entry is not an object (see NonObjectEntries)
        entryFields,       // no string "dtype", no array "shape", or "data_offsets" not two values
        badShape,          // a dimension that is not a non-negative integer
        badOffsets,        // an offset that is not an integer, or a negative begin
        negativeSpan,      // end < begin; first = begin, second = end
        tensorPastEnd,     // end past the data section; first = the file size, second = the tensor end
        headerTooLong,     // past kSafetensorsMaximumHeaderBytes; first = the file size, second = its length
        // The format indexes every byte of the data section once, tensor after tensor:
        overlappingTensors,  // key's tensor begins inside another; first = its begin, second = where the other ends
        unindexedBytes,      // bytes before key's tensor that no tensor holds; first, second = their span
        trailingBytes,       // bytes after the last tensor; first = the file size, second = how many
        // Found by SafetensorsFile, which checks every entry against its dtype:
        unknownDtype,      // a dtype the format does not name
        sizeMismatch,      // first = the entry's bytes, second = what its shape and dtype need (-1: past 64 bits)
        notFloating,       // a float tensor was asked of another dtype
        notInteger,        // a 32-bit integer tensor was asked of another dtype
    };

    SafetensorsDefect(Kind kind, std::string key = {}, std::int64_t first = 0, std::int64_t second = 0,
                      std::exception_ptr parserError = {});
    const char* what() const noexcept override { return description_.c_str(); }

    Kind kind() const noexcept { return kind_; }
    // The entry's name, for the entry defects.
    const std::string& key() const noexcept { return key_; }
    // The two figures of the kind (see above); 0 where it has none.
    std::int64_t first() const noexcept { return first_; }
    std::int64_t second() const noexcept { return second_; }
    // The JSON parser's own exception, for headerNotJson.
    const std::exception_ptr& parserError() const noexcept { return parserError_; }

private:
    Kind kind_;
    std::string key_;
    std::int64_t first_;
    std::int64_t second_;
    std::exception_ptr parserError_;
    std::string description_;
};

// The longest header the format allows (the safetensors library's own bound).
inline constexpr std::int64_t kSafetensorsMaximumHeaderBytes = 100'000'000;

// What becomes of an entry whose value is not an object ("__metadata__" is always skipped).
enum class NonObjectEntries { skip, reject };

// The validated entries of a safetensors file's bytes, by name; offsets lie inside the data
// section, which the tensors cover exactly, without overlap, gap or bytes after the last
// (offsets in the defects count from the data section's start). Throws SafetensorsDefect.
std::map<std::string, SafetensorsTensor> readSafetensorsHeader(std::span<const std::uint8_t> bytes,
                                                               NonObjectEntries nonObjectEntries);

// The file offset of the data section (8 + the header length) of bytes whose header was read.
std::int64_t safetensorsDataStart(std::span<const std::uint8_t> bytes);

// The product of the dimensions, or nothing when it overflows a signed 64-bit integer.
std::optional<std::int64_t> elementCount(std::span<const std::int64_t> shape);

}  // namespace velomir

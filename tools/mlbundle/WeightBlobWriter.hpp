#pragma once
// Builds a weight file: a 64-byte header (blob count, version 2), then per blob a 64-byte
// record (sentinel 0xDEADBEEF, blob type code, data size in bytes, data offset, and for the
// packed types the bits left unused at the end of the data) and the data, 64-byte aligned.
// Elements are little-endian; the packed types (uint1, uint2, uint3, int4, uint4, uint6) fill
// the bytes least significant bits first, element i taking bits i·n .. i·n + n - 1 of the stream.
#include "tools/mlbundle/DataType.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace mlbundle {

class WeightBlobWriter {
public:
    WeightBlobWriter();
    // Appends a blob of `type` and returns the offset of its record (what a BLOBFILE names).
    // Floating values are rounded to the type; integer types take whole numbers within their
    // range (std::invalid_argument otherwise). bool has no blob type.
    std::uint64_t add(DataType type, std::span<const double> values);
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

private:
    std::uint64_t append(std::uint32_t code, const std::vector<std::uint8_t>& data, std::uint64_t paddingBits);
    std::vector<std::uint8_t> bytes_;
    std::uint32_t count_ = 0;
};

// The low `bits` bits (1 to 8) of each field, packed least significant bits first: field i
// occupies bits i·bits .. i·bits + bits - 1, bit b in byte b / 8 at position b % 8.
std::vector<std::uint8_t> packBits(std::span<const std::uint32_t> fields, unsigned bits);

}  // namespace mlbundle

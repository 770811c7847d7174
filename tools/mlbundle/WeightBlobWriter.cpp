/*
 * Serializes numeric arrays into one growing byte buffer of aligned weight blobs. Adding values
 * converts them to little-endian elements or packed bit fields, then appends a record and the
 * padded data and updates the header's count. The buffer is therefore a complete file after each
 * addition, and the returned record offsets stay valid because bytes are added at the end.
 */
#include "tools/mlbundle/WeightBlobWriter.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace mlbundle {
namespace {

constexpr std::size_t kAlignment = 64;

// Overwrites bytes that must already exist. The low byte goes first, so 0xDEADBEEF is stored as EF
// BE AD DE.
void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, unsigned width) {
    for (unsigned k = 0; k < width; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, unsigned width) {
    bytes.resize(bytes.size() + width);
    putLittleEndian(bytes, bytes.size() - width, value, width);
}

// The value as the bit pattern of a `bits`-wide integer (two's complement for negative ones).
std::uint64_t integerField(DataType type, double value) {
    const IntegerRange range = integerRange(type);
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // rejected too. The floor comparison then refuses fractions.
    if (!(value >= double(range.lowest) && value <= double(range.highest)) || std::floor(value) != value) {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        throw std::invalid_argument("the value " + std::string(digits, end) + " is no " + dtypeText(type) + " value");
    }
    const auto whole = static_cast<std::int64_t>(value);
    const unsigned bits = bitsOf(type);
    // The mask drops the sign extension: -3 as a 4-bit value becomes 1101, or 13.
    return static_cast<std::uint64_t>(whole) & ((std::uint64_t(1) << bits) - 1);
}

}  // namespace

std::vector<std::uint8_t> packBits(std::span<const std::uint32_t> fields, unsigned bits) {
    if (bits < 1 || bits > 8) throw std::invalid_argument("packed fields take 1 to 8 bits");
    // The size rounds up to whole bytes: three 3-bit fields are 9 bits and take 2 bytes.
    std::vector<std::uint8_t> bytes((fields.size() * bits + 7) / 8, 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (unsigned bit = 0; bit < bits; ++bit) {
            const std::size_t at = i * bits + bit;
            // Going bit by bit lets a field cross a byte boundary. Fields 1, 2, 3 at 4 bits give
            // the bytes 0x21, 0x03.
            if ((fields[i] >> bit) & 1u) bytes[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
    }
    return bytes;
}

// The count at offset 0 starts at zero; the version 2 goes into the four bytes at offset 4.
WeightBlobWriter::WeightBlobWriter() : bytes_(kAlignment, 0) { putLittleEndian(bytes_, 4, 2, 4); }

std::uint64_t WeightBlobWriter::append(std::uint32_t code, const std::vector<std::uint8_t>& data,
                                       std::uint64_t paddingBits) {
    // The buffer's size stays a multiple of 64, since it starts at 64 and grows by a 64-byte
    // record plus padded data. Records and data are thus aligned without further work.
    const std::uint64_t record = bytes_.size();
    const std::uint64_t dataOffset = record + kAlignment;
    // Rounds up to the alignment: 65 bytes take 128, while empty data takes none. The record keeps
    // the unpadded size.
    const std::size_t padded = (data.size() + kAlignment - 1) / kAlignment * kAlignment;
    bytes_.resize(dataOffset + padded, 0);
    putLittleEndian(bytes_, record, 0xDEADBEEF, 4);
    putLittleEndian(bytes_, record + 4, code, 4);
    putLittleEndian(bytes_, record + 8, data.size(), 8);
    putLittleEndian(bytes_, record + 16, dataOffset, 8);
    putLittleEndian(bytes_, record + 24, paddingBits, 8);
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(dataOffset));
    putLittleEndian(bytes_, 0, ++count_, 4);
    return record;
}

std::uint64_t WeightBlobWriter::add(DataType type, std::span<const double> values) {
    const auto code = blobTypeCode(type);
    if (!code) throw std::invalid_argument("no blob stores " + dtypeText(type) + " values");
    const unsigned bits = bitsOf(type);
    std::vector<std::uint8_t> data;
    if (type == DataType::float16) {
        for (double value : values) appendLittleEndian(data, std::bit_cast<std::uint16_t>(static_cast<_Float16>(value)), 2);
    } else if (type == DataType::float32) {
        for (double value : values) appendLittleEndian(data, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
    } else if (bits < 8) {
        std::vector<std::uint32_t> fields;
        fields.reserve(values.size());
        for (double value : values) fields.push_back(static_cast<std::uint32_t>(integerField(type, value)));
        data = packBits(fields, bits);
    } else {
        for (double value : values) appendLittleEndian(data, integerField(type, value), bits / 8);
    }
    // Three uint3 values fill 9 bits, one of them in the last byte, so 7 bits are reported unused.
    // Whole-byte types give 0.
    const std::uint64_t unusedBits = (values.size() * bits) % 8;
    return append(*code, data, unusedBits ? 8 - unusedBits : 0);
}

}  // namespace mlbundle

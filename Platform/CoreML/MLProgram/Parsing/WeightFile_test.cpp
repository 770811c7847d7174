#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/WeightFile.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace coreml::mlprogram {
namespace {

using mlbundle::DataType;

std::vector<double> numbers(const Tensor& tensor) {
    std::vector<double> values;
    for (std::size_t i = 0; i < tensor.count(); ++i) values.push_back(tensor.number(i));
    return values;
}

std::uint64_t littleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned k = 0; k < width; ++k) value |= std::uint64_t(bytes.at(at + k)) << (8 * k);
    return value;
}

// A weight file with one blob, laid out as the format describes it: a 64-byte header (blob
// count, version 2), the record at 64 (sentinel, type code, size, data offset, unused bits of
// packed data) and the data at 128, padded with zeros to a multiple of 64 bytes.
std::vector<std::uint8_t> oneBlobFile(std::uint32_t code, const std::vector<std::uint8_t>& data, std::uint64_t paddingBits) {
    std::vector<std::uint8_t> bytes(128 + (data.size() + 63) / 64 * 64, 0);
    auto put = [&](std::size_t at, std::uint64_t value, unsigned width) {
        for (unsigned k = 0; k < width; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    };
    put(0, 1, 4);
    put(4, 2, 4);
    put(64, 0xDEADBEEF, 4);
    put(68, code, 4);
    put(72, data.size(), 8);
    put(80, 128, 8);
    put(88, paddingBits, 8);
    std::copy(data.begin(), data.end(), bytes.begin() + 128);
    return bytes;
}

Tensor readBack(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, DType type, const Shape& shape) {
    return WeightFile::fromBytes(bytes, "weight.bin")->tensorAt(offset, type, shape);
}

TEST(WeightFile, EveryBlobTypeReadsBackWhatTheWriterStored) {
    struct Case {
        DataType written;
        DType read;
        std::uint32_t code;
        std::uint64_t paddingBits;  // the unused bits after the last element
        std::vector<double> values;
    };
    const std::vector<Case> cases{
        {DataType::float16, DType::float16, 1, 0, {65504, -65504, 0x1p-24, -0.0, 1.5}},
        {DataType::float32, DType::float32, 2, 0, {FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -0.15625}},
        {DataType::uint8, DType::uint8, 3, 0, {0, 255, 128}},
        {DataType::int8, DType::int8, 4, 0, {-128, 127, -1, 0}},
        {DataType::int16, DType::int16, 6, 0, {-32768, 32767, -1}},
        {DataType::uint16, DType::uint16, 7, 0, {0, 65535, 256}},
        {DataType::int4, DType::int4, 8, 4, {-8, 7, -1, 0, 3}},
        {DataType::uint1, DType::uint1, 9, 5, {1, 0, 1}},
        {DataType::uint2, DType::uint2, 10, 6, {3, 0, 2, 1, 3}},
        {DataType::uint4, DType::uint4, 11, 4, {15, 0, 9}},
        {DataType::uint3, DType::uint3, 12, 1, {7, 0, 5, 6, 1}},
        {DataType::uint6, DType::uint6, 13, 6, {63, 0, 33, 1, 62, 7, 31}},
        {DataType::int32, DType::int32, 14, 0, {-2147483648.0, 2147483647, 16777217}},
        // Held as int32 by the interpreter: its largest value is int32's.
        {DataType::uint32, DType::uint32, 15, 0, {0, 2147483647, 65536}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dtypeName(c.read));
        mlbundle::WeightBlobWriter writer;
        writer.add(DataType::float32, std::vector<double>{0.5});  // so the blob under test is not the first
        const auto offset = writer.add(c.written, c.values);
        const auto& bytes = writer.bytes();
        EXPECT_EQ(littleEndianAt(bytes, 0, 4), 2u) << "blob count";
        EXPECT_EQ(offset % 64, 0u);
        EXPECT_EQ(littleEndianAt(bytes, offset + 4, 4), c.code);
        EXPECT_EQ(littleEndianAt(bytes, offset + 24, 8), c.paddingBits);
        const Tensor tensor = readBack(bytes, offset, c.read, {static_cast<std::int64_t>(c.values.size())});
        EXPECT_EQ(tensor.dtype(), c.read);
        EXPECT_EQ(numbers(tensor), c.values);
    }
}

// Files laid out byte by byte from the format's description: packed elements fill each byte
// from its least significant bit, an element may continue in the next byte, and the record
// counts the bits left unused at the end. Our writer must produce the very same bytes.
TEST(WeightFile, PackedBlobsLaidOutByHandReadAsTheFormatDescribes) {
    struct Case {
        const char* name;
        DataType written;
        DType read;
        std::uint32_t code;
        std::vector<std::uint8_t> data;
        std::uint64_t paddingBits;
        std::vector<double> values;
    };
    const std::vector<Case> cases{
        // 0 | 1 << 2 | 2 << 4 | 3 << 6 = 0xE4; the fifth element in the low bits of byte 1.
        {"uint2 x 5", DataType::uint2, DType::uint2, 10, {0xE4, 0x01}, 6, {0, 1, 2, 3, 1}},
        // Nibbles in two's complement: -8 = 0x8, 7, -1 = 0xF, 2, -3 = 0xD.
        {"int4 with negatives", DataType::int4, DType::int4, 8, {0x78, 0x2F, 0x0D}, 4, {-8, 7, -1, 2, -3}},
        // 5 = 101 at bits 0-2, 3 = 011 at 3-5, 6 = 110 at 6-8 (across the byte boundary),
        // 1 at 9-11, 7 at 12-14: bits 0..7 = 1,0,1,1,1,0,0,1 and 8..15 = 1,1,0,0,1,1,1,(unused).
        {"uint3 across bytes", DataType::uint3, DType::uint3, 12, {0x9D, 0x73}, 1, {5, 3, 6, 1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = oneBlobFile(c.code, c.data, c.paddingBits);
        EXPECT_EQ(numbers(readBack(file, 64, c.read, {static_cast<std::int64_t>(c.values.size())})), c.values);
        mlbundle::WeightBlobWriter writer;
        writer.add(c.written, c.values);
        EXPECT_EQ(writer.bytes(), file);
    }
}

TEST(WeightFile, DamagedRecordsFailNamingWhatIsWrong) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        DType type;
        Shape shape;
        const char* message;
    };
    const std::vector<Case> cases{
        {"padding that leaves the wrong number of bits", oneBlobFile(10, {0xE4, 0x01}, 4), DType::uint2, {5},
         "holds 2 bytes with 4 bits unused, not the 10 bits of a uint2 tensor [5]"},
        {"padding of a whole byte", oneBlobFile(12, {0x9D, 0x73, 0x00}, 9), DType::uint3, {5}, "9 bits unused"},
        {"byte count short of the shape", oneBlobFile(1, {0, 0x3C, 0, 0x3C, 0, 0x3C}, 0), DType::float16, {4},
         "holds 6 bytes, not the 8 of a fp16 tensor [4]"},
        {"byte count past the shape", oneBlobFile(4, {1, 2, 3}, 0), DType::int8, {2}, "holds 3 bytes, not the 2"},
        {"int8 data read as uint8", oneBlobFile(4, {1, 2}, 0), DType::uint8, {2},
         "has data type 4 (int8), which does not hold a uint8 tensor"},
        {"uint4 data read as int4", oneBlobFile(11, {0x21}, 0), DType::int4, {2}, "has data type 11 (uint4)"},
        {"bf16 data", oneBlobFile(5, {0x80, 0x3F}, 0), DType::float16, {1}, "has data type 5 (bf16)"},
        {"fp8e4m3fn data", oneBlobFile(16, {0x38}, 0), DType::float16, {1}, "has data type 16 (fp8e4m3fn)"},
        {"fp8e5m2 data", oneBlobFile(17, {0x3C}, 0), DType::float16, {1}, "has data type 17 (fp8e5m2)"},
        {"a code of no type", oneBlobFile(99, {1}, 0), DType::uint8, {1}, "has data type 99 (no type of the format)"},
        {"a uint32 past int32", oneBlobFile(15, {0xFF, 0xFF, 0xFF, 0xFF}, 0), DType::uint32, {1},
         "holds the uint32 value 4294967295, more than this interpreter holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readBack(c.file, 64, c.type, c.shape);
            ADD_FAILURE() << "read";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::io);
            EXPECT_THAT(error.what(), ::testing::HasSubstr("the blob at offset 64"));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message));
        }
    }
}

TEST(WeightBlobWriter, RefusesValuesItsTypeCannotHold) {
    const std::vector<std::pair<DataType, double>> cases{
        {DataType::int4, 8}, {DataType::int4, -9}, {DataType::uint3, 8}, {DataType::uint1, -1},
        {DataType::int8, 0.5}, {DataType::uint32, 4294967296.0}, {DataType::uint6, std::nan("")},
    };
    for (const auto& [type, value] : cases) {
        SCOPED_TRACE(mlbundle::dtypeName(type) + " " + std::to_string(value));
        mlbundle::WeightBlobWriter writer;
        EXPECT_THROW(writer.add(type, std::vector<double>{value}), std::invalid_argument);
    }
    mlbundle::WeightBlobWriter writer;
    EXPECT_THROW(writer.add(DataType::boolean, std::vector<double>{1}), std::invalid_argument);
}

}  // namespace
}  // namespace coreml::mlprogram

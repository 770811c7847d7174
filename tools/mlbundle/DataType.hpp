#pragma once
// The element types a bundle's program and weight file use, with what the two need to know of
// each: the name the program text writes, the bits one element takes in weight.bin, the blob type
// code that stores it, and the values it holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

enum class DataType {
    float16, float32, int32, boolean,
    int8, uint8, int16, uint16, uint32,
    int4, uint1, uint2, uint3, uint4, uint6,
};

using Shape = std::vector<std::int64_t>;
// A dimension the caller chooses at prediction time ("?" in the program).
inline constexpr std::int64_t kFlexible = -1;
// Elements a shape holds (no dimension may be flexible).
std::size_t countOf(const Shape& shape);

bool isFloating(DataType type);
// `value` rounded to a floating type (fp16: half precision).
double roundedTo(DataType type, double value);
// "fp16", "fp32", "int32", "bool", "int8", "uint4", ...
std::string dtypeText(DataType type);
// Bits one element takes in a weight file: 1, 2, 3, 4 or 6 for the packed types.
unsigned bitsOf(DataType type);
// The weight file's code for blobs of this type (fp16 1, fp32 2, uint8 3, int8 4, ...), or
// nothing for bool, which no blob stores.
std::optional<std::uint32_t> blobTypeCode(DataType type);

// The whole numbers an integer type (or bool) holds.
struct IntegerRange {
    std::int64_t lowest;
    std::int64_t highest;
};
IntegerRange integerRange(DataType type);

}  // namespace mlbundle

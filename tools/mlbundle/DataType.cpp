/*
 * Describes each element type through switches over the enumeration and counts the elements of a
 * shape. The switches have no default branch, so a value outside the enumerators falls through to
 * the throw behind them. integerRange builds on isFloating and bitsOf, and the error texts on
 * dtypeText, so a new type has to be entered in several functions, and in the list of signed types
 * if it is signed.
 */
#include "tools/mlbundle/DataType.hpp"

#include <stdexcept>

namespace mlbundle {

std::size_t countOf(const Shape& shape) {
    // Starting from 1 makes an empty shape, a scalar, count as one element, while a dimension of 0
    // makes the whole count 0. {4, 1, 652} gives 2608.
    std::size_t count = 1;
    for (auto dimension : shape) {
        // kFlexible is -1, so this check also stops it before the cast to an unsigned type would
        // turn it into a huge factor.
        if (dimension < 0) throw std::invalid_argument("a value's shape has a flexible or negative dimension");
        count *= static_cast<std::size_t>(dimension);
    }
    return count;
}

bool isFloating(DataType type) { return type == DataType::float16 || type == DataType::float32; }

double roundedTo(DataType type, double value) {
    // The trip through the narrow type and back leaves the value a weight of that type would
    // really hold: 0.1 comes back from half precision as 0.0999755859375.
    if (type == DataType::float16) return static_cast<double>(static_cast<_Float16>(value));
    if (type == DataType::float32) return static_cast<double>(static_cast<float>(value));
    throw std::invalid_argument(dtypeText(type) + " is not a floating type");
}

std::string dtypeText(DataType type) {
    switch (type) {
    case DataType::float16: return "fp16";
    case DataType::float32: return "fp32";
    case DataType::int32: return "int32";
    case DataType::boolean: return "bool";
    case DataType::int8: return "int8";
    case DataType::uint8: return "uint8";
    case DataType::int16: return "int16";
    case DataType::uint16: return "uint16";
    case DataType::uint32: return "uint32";
    case DataType::int4: return "int4";
    case DataType::uint1: return "uint1";
    case DataType::uint2: return "uint2";
    case DataType::uint3: return "uint3";
    case DataType::uint4: return "uint4";
    case DataType::uint6: return "uint6";
    }
    throw std::invalid_argument("unknown data type");
}

unsigned bitsOf(DataType type) {
    switch (type) {
    case DataType::uint1: return 1;
    case DataType::uint2: return 2;
    case DataType::uint3: return 3;
    case DataType::int4:
    case DataType::uint4: return 4;
    case DataType::uint6: return 6;
    case DataType::boolean:
    case DataType::int8:
    case DataType::uint8: return 8;
    case DataType::float16:
    case DataType::int16:
    case DataType::uint16: return 16;
    case DataType::float32:
    case DataType::int32:
    case DataType::uint32: return 32;
    }
    throw std::invalid_argument("unknown data type");
}

std::optional<std::uint32_t> blobTypeCode(DataType type) {
    switch (type) {
    case DataType::float16: return 1;
    case DataType::float32: return 2;
    case DataType::uint8: return 3;
    case DataType::int8: return 4;
    case DataType::int16: return 6;
    case DataType::uint16: return 7;
    case DataType::int4: return 8;
    case DataType::uint1: return 9;
    case DataType::uint2: return 10;
    case DataType::uint4: return 11;
    case DataType::uint3: return 12;
    case DataType::uint6: return 13;
    case DataType::int32: return 14;
    case DataType::uint32: return 15;
    case DataType::boolean: return std::nullopt;
    }
    throw std::invalid_argument("unknown data type");
}

IntegerRange integerRange(DataType type) {
    if (isFloating(type)) throw std::invalid_argument(dtypeText(type) + " is not an integer type");
    // Has to come before bitsOf, which gives 8 for bool because of its storage and would lead to 0
    // to 255.
    if (type == DataType::boolean) return {0, 1};
    const unsigned bits = bitsOf(type);
    const bool isSigned = type == DataType::int4 || type == DataType::int8 || type == DataType::int16 ||
                          type == DataType::int32;
    // Two's complement: int4 has 4 bits, so the range is -(1 << 3) = -8 to (1 << 3) - 1 = 7.
    if (isSigned) return {-(std::int64_t(1) << (bits - 1)), (std::int64_t(1) << (bits - 1)) - 1};
    // The shift is done in 64 bits, so uint32 can shift by 32 and still give 4294967295; uint3
    // gives 0 to 7.
    return {0, (std::int64_t(1) << bits) - 1};
}

}  // namespace mlbundle

/*
 * Maps element types to and from their program text names and gives the facts other code sizes and
 * checks by: value range and packed width. Names go through one table searched in both directions,
 * while ranges and widths are switches whose defaults cover the remaining types.
 */
#include "Platform/CoreML/MLProgram/Tensors/DType.hpp"

#include <array>
#include <limits>
#include <utility>

namespace coreml::mlprogram {
namespace {

// The size must equal the number of entries: a spare slot would be value-initialized to float16
// with an empty name, which dtypeNamed("") would then find.
constexpr std::array<std::pair<DType, std::string_view>, 17> kNames{{
    {DType::float16, "fp16"}, {DType::float32, "fp32"}, {DType::float64, "fp64"},
    {DType::boolean, "bool"},
    {DType::int4, "int4"}, {DType::int8, "int8"}, {DType::int16, "int16"}, {DType::int32, "int32"},
    {DType::int64, "int64"},
    {DType::uint1, "uint1"}, {DType::uint2, "uint2"}, {DType::uint3, "uint3"}, {DType::uint4, "uint4"},
    {DType::uint6, "uint6"}, {DType::uint8, "uint8"}, {DType::uint16, "uint16"}, {DType::uint32, "uint32"},
}};

constexpr std::int64_t kInt32Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Highest = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool isFloating(DType type) {
    return type == DType::float16 || type == DType::float32 || type == DType::float64;
}

std::string dtypeName(DType type) {
    for (const auto& [candidate, name] : kNames)
        if (candidate == type) return std::string(name);
    // Reached only by a value that is none of the enumerators, since the table names all 17.
    return "?";
}

std::optional<DType> dtypeNamed(std::string_view name) {
    for (const auto& [type, candidate] : kNames)
        if (candidate == name) return type;
    return std::nullopt;
}

bool isRefusedElementType(std::string_view name) {
    return name == "bf16" || name == "fp8e4m3fn" || name == "fp8e5m2";
}

IntegerRange integerRange(DType type) {
    switch (type) {
    case DType::boolean: return {0, 1};
    case DType::int4: return {-8, 7};
    case DType::int8: return {-128, 127};
    case DType::int16: return {-32768, 32767};
    case DType::uint1: return {0, 1};
    case DType::uint2: return {0, 3};
    case DType::uint3: return {0, 7};
    case DType::uint4: return {0, 15};
    case DType::uint6: return {0, 63};
    case DType::uint8: return {0, 255};
    case DType::uint16: return {0, 65535};
    // The elements are int32, so the top is 2147483647 and not 4294967295.
    case DType::uint32: return {0, kInt32Highest};
    // Takes int32 and int64; a floating type would land here too and get int32's range, hence the
    // precondition.
    default: return {kInt32Lowest, kInt32Highest};
    }
}

unsigned packedBits(DType type) {
    switch (type) {
    case DType::uint1: return 1;
    case DType::uint2: return 2;
    case DType::uint3: return 3;
    case DType::int4:
    case DType::uint4: return 4;
    case DType::uint6: return 6;
    // A bool takes a whole byte when packed, although its range would fit in one bit.
    case DType::boolean:
    case DType::int8:
    case DType::uint8: return 8;
    case DType::float16:
    case DType::int16:
    case DType::uint16: return 16;
    case DType::float64:
    case DType::int64: return 64;
    // float32, int32 and uint32.
    default: return 32;
    }
}

}  // namespace coreml::mlprogram

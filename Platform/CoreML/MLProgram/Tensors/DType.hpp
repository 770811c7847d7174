#pragma once
// The element types of an ML program. Floating tensors keep float elements whatever their width
// (fp16 ones rounded to half precision); every integer type, bool and the packed sub-byte types of
// compressed weights keep int32 elements, each within its type's range. fp64 is named so a
// program using it can be refused by name; it is never computed with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coreml::mlprogram {

enum class DType {
    float16, float32, float64,
    boolean,
    int4, int8, int16, int32, int64,
    uint1, uint2, uint3, uint4, uint6, uint8, uint16, uint32,
};

bool isFloating(DType type);
// The program text's name: "fp16", "fp32", "fp64", "bool", "int8", "uint4", ...
std::string dtypeName(DType type);
// The type of a program text name, or nothing for a name that is no element type here.
std::optional<DType> dtypeNamed(std::string_view name);
// Element types the program text may name that this interpreter refuses ("bf16", "fp8e4m3fn",
// "fp8e5m2"): a bundle using them cannot run here.
bool isRefusedElementType(std::string_view name);

// The values an integer type (or bool) holds.
struct IntegerRange {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    bool contains(double value) const noexcept { return value >= double(lowest) && value <= double(highest); }
};
// Only for types that are not floating. int64 and uint32 are held as int32, so their range here
// is int32's intersected with theirs: larger values cannot be represented.
IntegerRange integerRange(DType type);

// Bits one element takes when packed in a weight file (1, 2, 3, 4, 6 for the sub-byte types).
unsigned packedBits(DType type);

}  // namespace coreml::mlprogram

#pragma once
// Element types of multi-arrays, with the platform's raw values (they appear in error texts).
#include <cstddef>
#include <optional>
#include <string>

namespace coreml {

enum class MLMultiArrayDataType : int {
    float16 = 65552,
    float32 = 65568,
    float64 = 65600,
    int32 = 131104,
};

inline int rawValue(MLMultiArrayDataType type) { return static_cast<int>(type); }
std::optional<MLMultiArrayDataType> dataTypeFromRawValue(int rawValue);

// Bytes per element: 2, 4, 8 and 4.
std::size_t byteWidth(MLMultiArrayDataType type);

// "float16", "float32", "float64", "int32": the names used in bundle descriptions and logs.
std::string dataTypeName(MLMultiArrayDataType type);
std::optional<MLMultiArrayDataType> dataTypeFromName(const std::string& name);

}  // namespace coreml

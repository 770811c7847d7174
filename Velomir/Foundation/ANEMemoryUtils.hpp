#pragma once
// Model buffers laid out the way the Neural Engine wants them: 64-byte aligned storage whose
// innermost dimension is padded to a multiple of 16 elements. Views share an array's memory;
// copies are block moves where the layouts allow.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace velomir::ANEMemoryUtils {

inline constexpr std::size_t aneAlignment = 64;  // bytes
inline constexpr std::int64_t aneTileSize = 16;  // elements the innermost dimension rounds up to

class ANEMemoryError : public std::exception {
public:
    enum class Case { allocationFailed, invalidShape, unsupportedDataType };

    explicit ANEMemoryError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const noexcept { return case_; }
    // The platform's generic text: the enumeration has no messages of its own.
    const char* what() const noexcept override;
    bool operator==(const ANEMemoryError& other) const noexcept { return case_ == other.case_; }

private:
    Case case_;
};

// 2 bytes for float16, 8 for float64, 4 for every other type.
std::size_t elementSize(coreml::MLMultiArrayDataType dataType);

// Row-major strides over the innermost dimension rounded up to 16: [2, 3, 20] gives [96, 32, 1].
coreml::MLShape calculateOptimalStrides(const coreml::MLShape& shape);

// A new array on 64-byte aligned memory with the aligned strides; at least 64 bytes, rounded up
// to 64. Throws ANEMemoryError (allocationFailed, or invalidShape for a negative dimension).
std::shared_ptr<coreml::MLMultiArray> createAlignedArray(const coreml::MLShape& shape,
                                                         coreml::MLMultiArrayDataType dataType,
                                                         bool zeroClear);

// A view `offset` elements into the source's memory with the source's data type; the aligned
// strides of `shape` when `strides` is absent. The view keeps the source alive. Throws
// ANEMemoryError(invalidShape) when it would reach past the source.
std::shared_ptr<coreml::MLMultiArray> createView(
    const std::shared_ptr<coreml::MLMultiArray>& source, std::size_t offset,
    const coreml::MLShape& shape, const std::optional<coreml::MLShape>& strides = std::nullopt);

// Copies between arrays of one shape and data type whose innermost stride is 1: one block move
// when the strides agree, else row by row. Throws ANEMemoryError (invalidShape or
// unsupportedDataType) when the arrays do not meet those conditions.
void copyArray(const coreml::MLMultiArray& from, coreml::MLMultiArray& to);

// A new aligned float16 array holding the 32-bit float source's elements. Throws
// ANEMemoryError(unsupportedDataType) for any other source type.
std::shared_ptr<coreml::MLMultiArray> convertToFloat16(const coreml::MLMultiArray& source);

}  // namespace velomir::ANEMemoryUtils

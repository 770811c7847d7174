#pragma once
// The element types and shapes a program is written with: the interpreter's element types
// (MLProgram/Tensors/DType.hpp), with what writing one needs to know of each (the weight file's
// blob type that stores it, a value rounded to it), and shapes whose dimensions the caller may
// leave flexible.
#include "Platform/CoreML/MLProgram/Tensors/DType.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace coreml::programwriter {

using mlprogram::DType;

using Shape = std::vector<std::int64_t>;
// A dimension the caller chooses at prediction time ("?" in the program).
inline constexpr std::int64_t kFlexible = -1;
// Elements a shape holds; std::invalid_argument for a flexible or negative dimension, or a
// product past the address space.
std::size_t countOf(const Shape& shape);

// `value` rounded to a floating type (fp16: half precision); std::invalid_argument for another.
double roundedTo(DType type, double value);

// The weight file's code for blobs of this type (fp16 1, fp32 2, uint8 3, int8 4, ...), or
// nothing for bool, fp64 and int64, which no blob written here stores.
std::optional<std::uint32_t> blobTypeCode(DType type);

}  // namespace coreml::programwriter

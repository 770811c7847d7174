#pragma once
// Flat values with a shape in, Core ML multi-arrays out, and model outputs back to floats.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velomir::Supertonic3MultiArray {

// A float32 (int32) array of `shape` holding the values in row-major order. The element count
// is the product of the sizes (1 for no sizes); a count that differs from the values' throws
// Supertonic3Error.invalidTensorShape, stage "makeFloat32" ("makeInt32"), expected
// "<count> (shape [..])", got the values' count. Core ML's allocation errors pass through.
std::shared_ptr<coreml::MLMultiArray> makeFloat32(std::span<const float> values, const std::vector<std::int64_t>& shape);
std::shared_ptr<coreml::MLMultiArray> makeInt32(std::span<const std::int32_t> values,
                                                const std::vector<std::int64_t>& shape);

// Every element as a float, in row-major order, read through the array's strides.
std::vector<float> toFloatArray(const coreml::MLMultiArray& array);

}  // namespace velomir::Supertonic3MultiArray

#pragma once
// The tensors the seven-stage Kokoro synthesizer hands its models: new arrays over storage of
// their own (64-byte aligned, zero-filled, 16384 bytes beyond the last element), filled from
// plain values or copied from a model's output into another float width. Contiguous float
// sources go by one block copy or one planar conversion; other layouts and types element by
// element. A shape whose size differs from the values' count is a programming error
// (std::invalid_argument before anything is copied); Core ML's refusals pass on unchanged.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velomir::KokoroAneTensors {

using Tensor = std::shared_ptr<coreml::MLMultiArray>;

inline constexpr std::size_t storageAlignment = 64;
inline constexpr std::size_t spareBytes = 16384;

// All zeros. Float16, float32, int32 and float64 over aligned storage; other types as Core ML
// makes them.
Tensor alignedArray(const coreml::MLShape& shape, coreml::MLMultiArrayDataType dataType);
Tensor int32Array(const coreml::MLShape& shape, std::span<const std::int32_t> values);
Tensor float16Array(const coreml::MLShape& shape, std::span<const float> values);
Tensor float32Array(const coreml::MLShape& shape, std::span<const float> values);

// Dense row-major strides, dimensions of size 1 (or 0) ignored.
bool isContiguous(const coreml::MLMultiArray& tensor);
// Elements 0 to count − 1 of the source into the destination in logical order, as 32-bit floats.
void copyElements(const coreml::MLMultiArray& source, coreml::MLMultiArray& destination, std::size_t count);
// Every element in logical order.
std::vector<float> floatValues(const coreml::MLMultiArray& tensor);
Tensor float16Copy(const coreml::MLShape& shape, const coreml::MLMultiArray& source);
Tensor float32Copy(const coreml::MLShape& shape, const coreml::MLMultiArray& source);

}  // namespace velomir::KokoroAneTensors

/*
 * Builds the model input arrays and converts between element widths. The constructors check that
 * shape and values agree in number, take zeroed storage from alignedArray and fill it directly.
 * Reading and copying first ask isContiguous whether the memory may be treated as one run; if not,
 * they fall back to logical indexing, which honours strides. Each array owns its block through the
 * deleter given to wrap.
 */
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace velomir::KokoroAneTensors {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using coreml::MLShape;

namespace {

// An empty shape counts as one element. A negative dimension counts as 0, so that it cannot wrap
// to a huge unsigned number; alignedArray deals with it separately.
std::size_t elementCount(const MLShape& shape) {
    std::size_t count = 1;
    for (const auto dimension : shape) count *= std::size_t(dimension < 0 ? 0 : dimension);
    return count;
}

// 0 marks a type that alignedArray leaves to MLMultiArray::make.
std::size_t elementSize(MLMultiArrayDataType type) {
    switch (type) {
    case MLMultiArrayDataType::float16: return 2;
    case MLMultiArrayDataType::float32:
    case MLMultiArrayDataType::int32: return 4;
    case MLMultiArrayDataType::float64: return 8;
    default: return 0;
    }
}

void requireCount(const MLShape& shape, std::size_t count) {
    if (elementCount(shape) != count)
        throw std::invalid_argument("tensor shape " + coreml::shapeText(shape) + " does not hold " +
                                    std::to_string(count) + " elements");
}

}  // namespace

Tensor alignedArray(const MLShape& shape, MLMultiArrayDataType dataType) {
    const std::size_t width = elementSize(dataType);
    if (width == 0) return MLMultiArray::make(shape, dataType);
    for (const auto dimension : shape)
        if (dimension < 0) return MLMultiArray::make(shape, dataType);  // Core ML's refusal
    // The spare bytes also keep the request above zero for a shape without elements.
    std::size_t bytes = elementCount(shape) * width + spareBytes;
    // aligned_alloc wants a multiple of the alignment. For [2, 3] in float16, 12 + 16384 = 16396
    // bytes become 16448, which is 257 * 64.
    bytes = (bytes + storageAlignment - 1) / storageAlignment * storageAlignment;
    void* storage = std::aligned_alloc(storageAlignment, bytes);
    if (!storage) throw std::bad_alloc();
    // aligned_alloc leaves its memory uninitialised; this clears the spare bytes as well as the
    // elements.
    std::memset(storage, 0, bytes);
    try {
        return MLMultiArray::wrap(storage, shape, dataType, coreml::denseStrides(shape),
                                  [](void* owned) { std::free(owned); });
    } catch (...) {
        // The tensor takes over the block only once wrap returns, so on a throw it has to be
        // released here.
        std::free(storage);
        throw;
    }
}

Tensor int32Array(const MLShape& shape, std::span<const std::int32_t> values) {
    requireCount(shape, values.size());
    auto tensor = alignedArray(shape, MLMultiArrayDataType::int32);
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) std::memcpy(tensor->dataPointer(), values.data(), values.size_bytes());
    return tensor;
}

Tensor float16Array(const MLShape& shape, std::span<const float> values) {
    requireCount(shape, values.size());
    auto tensor = alignedArray(shape, MLMultiArrayDataType::float16);
    accelerate::convertFloatToHalf(values, {tensor->data<_Float16>(), values.size()});
    return tensor;
}

Tensor float32Array(const MLShape& shape, std::span<const float> values) {
    requireCount(shape, values.size());
    auto tensor = alignedArray(shape, MLMultiArrayDataType::float32);
    if (!values.empty()) std::memcpy(tensor->dataPointer(), values.data(), values.size_bytes());
    return tensor;
}

bool isContiguous(const MLMultiArray& tensor) {
    const auto& shape = tensor.shape();
    const auto& strides = tensor.strides();
    if (shape.size() != strides.size()) return false;
    std::int64_t running = 1;
    // Walks from the innermost dimension, where `running` is the stride a dense layout would have.
    // Shape [2, 3] expects strides 1, then 3, so [4, 1] fails at the outer dimension.
    for (std::size_t k = shape.size(); k-- > 0;) {
        if (shape[k] <= 1) continue;
        if (strides[k] != running) return false;
        running *= shape[k];
    }
    return true;
}

void copyElements(const MLMultiArray& source, MLMultiArray& destination, std::size_t count) {
    // Indices are logical, so the two arrays may differ in strides and shape. Passing through
    // float means a 64-bit or large integer source loses precision: 16777217 arrives as 16777216.
    for (std::size_t i = 0; i < count; ++i) destination.setValue(i, double(float(source.value(i))));
}

std::vector<float> floatValues(const MLMultiArray& tensor) {
    const std::size_t count = tensor.count();
    std::vector<float> values(count);
    if (count == 0) return values;
    if (isContiguous(tensor) && tensor.dataType() == MLMultiArrayDataType::float32) {
        std::memcpy(values.data(), tensor.data<float>(), count * sizeof(float));
    } else if (isContiguous(tensor) && tensor.dataType() == MLMultiArrayDataType::float16) {
        accelerate::convertHalfToFloat({tensor.data<_Float16>(), count}, values);
    } else {
        // Reached by strided arrays and by types other than the two float widths, such as int32.
        for (std::size_t i = 0; i < count; ++i) values[i] = float(tensor.value(i));
    }
    return values;
}

namespace {

Tensor floatCopy(const MLShape& shape, const MLMultiArray& source, MLMultiArrayDataType target) {
    // Only the element counts must agree, so a copy may also reshape, for instance from [2, 3] to
    // [1, 6].
    requireCount(shape, source.count());
    auto copy = alignedArray(shape, target);
    const std::size_t count = source.count();
    if (count == 0) return copy;
    // Has to come before the type checks: the branches below read and write `count` adjacent
    // elements through raw pointers, and on a strided source they would pick up the gaps.
    if (!isContiguous(source) || !isContiguous(*copy)) {
        copyElements(source, *copy, count);
    } else if (source.dataType() == target) {
        std::memcpy(copy->dataPointer(), source.dataPointer(), count * elementSize(target));
    } else if (source.dataType() == MLMultiArrayDataType::float16 && target == MLMultiArrayDataType::float32) {
        accelerate::convertHalfToFloat({source.data<_Float16>(), count}, {copy->data<float>(), count});
    } else if (source.dataType() == MLMultiArrayDataType::float32 && target == MLMultiArrayDataType::float16) {
        accelerate::convertFloatToHalf({source.data<float>(), count}, {copy->data<_Float16>(), count});
    } else {
        copyElements(source, *copy, count);
    }
    return copy;
}

}  // namespace

// Makes a new array even when the source is already 16-bit, so later writes to either do not reach
// the other.
Tensor float16Copy(const MLShape& shape, const MLMultiArray& source) {
    return floatCopy(shape, source, MLMultiArrayDataType::float16);
}

Tensor float32Copy(const MLShape& shape, const MLMultiArray& source) {
    return floatCopy(shape, source, MLMultiArrayDataType::float32);
}

}  // namespace velomir::KokoroAneTensors

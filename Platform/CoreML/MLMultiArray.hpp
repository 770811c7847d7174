#pragma once
// A multi-dimensional array of numbers, the currency of every model input and output. Arrays are
// shared by reference (std::shared_ptr): pools and caches hand out the same object again, and a
// prediction writes into an array its caller holds. Storage is either owned (dense row-major,
// zero-filled) or borrowed from the caller with explicit strides and an optional release action.
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace coreml {

using MLShape = std::vector<std::int64_t>;

// "[1, 80, 3000]"; "[]" for a scalar.
std::string shapeText(const MLShape& shape);

// Row-major strides of a dense shape; an empty shape has none.
MLShape denseStrides(const MLShape& shape);

// Elements of storage a layout spans: the largest stride × its dimension (the padded extent of a
// row-major layout), or more when unusual strides reach further; 0 when it holds no element.
// Throws MLModelError when the figure overflows.
std::size_t storageExtent(const MLShape& shape, const MLShape& strides);

class MLMultiArray {
public:
    using Deallocator = std::function<void(void* bytes)>;

    // New owned, dense, zero-filled storage. Throws MLModelError for a negative dimension or a
    // size that does not fit in memory.
    static std::shared_ptr<MLMultiArray> make(MLShape shape, MLMultiArrayDataType dataType);
    // New owned, dense storage holding `source`'s elements in row-major order (written once, not
    // cleared first). Throws as make() does.
    static std::shared_ptr<MLMultiArray> makeCopy(const MLMultiArray& source);

    // Wraps memory the caller provides. `strides` (in elements, one per dimension, none
    // negative) say where element (i0, i1, ...) lives: at sum(ik * stride k). `deallocator`,
    // when given, runs once with `bytes` when the array is destroyed. Throws MLModelError when the
    // shape and strides disagree or `bytes` is null for a non-empty extent.
    static std::shared_ptr<MLMultiArray> wrap(void* bytes, MLShape shape,
                                              MLMultiArrayDataType dataType, MLShape strides,
                                              Deallocator deallocator = {});

    ~MLMultiArray();
    MLMultiArray(const MLMultiArray&) = delete;
    MLMultiArray& operator=(const MLMultiArray&) = delete;

    const MLShape& shape() const noexcept { return shape_; }
    const MLShape& strides() const noexcept { return strides_; }
    MLMultiArrayDataType dataType() const noexcept { return dataType_; }
    // Number of elements: the product of the dimensions, 1 for a scalar (a shape without
    // dimensions).
    std::size_t count() const noexcept { return count_; }
    // Bytes of the storage's extent (storageExtent times the width); larger than count × width
    // when rows are padded.
    std::size_t byteLength() const noexcept { return byteLength_; }
    // True when the elements are laid out row-major without gaps.
    bool isDense() const noexcept { return dense_; }

    void* dataPointer() noexcept { return bytes_; }
    const void* dataPointer() const noexcept { return bytes_; }

    // Typed view of the storage's first element; throws MLModelError when T does not match the
    // data type (_Float16 for float16, float, double, int32_t).
    template <typename T> T* data() { return static_cast<T*>(checkedPointer(typeOf<T>())); }
    template <typename T> const T* data() const {
        return static_cast<const T*>(const_cast<MLMultiArray*>(this)->checkedPointer(typeOf<T>()));
    }

    // Storage position (in elements) of the element at a row-major linear index.
    std::size_t storageOffset(std::size_t linearIndex) const;
    std::size_t storageOffset(std::span<const std::int64_t> indices) const;

    // Element access as a number. Reading widens to double; writing converts to the element
    // type (rounded for float16, truncated toward zero and clamped for int32, NaN as 0).
    // Indices out of range throw std::out_of_range.
    double value(std::size_t linearIndex) const;
    void setValue(std::size_t linearIndex, double number);
    double value(std::span<const std::int64_t> indices) const;
    void setValue(std::span<const std::int64_t> indices, double number);

private:
    MLMultiArray(void* bytes, MLShape shape, MLMultiArrayDataType dataType, MLShape strides,
                 Deallocator deallocator);

    template <typename T> static constexpr MLMultiArrayDataType typeOf() {
        if constexpr (std::is_same_v<T, _Float16>) return MLMultiArrayDataType::float16;
        else if constexpr (std::is_same_v<T, float>) return MLMultiArrayDataType::float32;
        else if constexpr (std::is_same_v<T, double>) return MLMultiArrayDataType::float64;
        else {
            static_assert(std::is_same_v<T, std::int32_t>, "unsupported element type");
            return MLMultiArrayDataType::int32;
        }
    }
    void* checkedPointer(MLMultiArrayDataType wanted);
    double readAt(std::size_t offset) const;
    void writeAt(std::size_t offset, double number);

    void* bytes_;
    MLShape shape_;
    MLShape strides_;
    MLMultiArrayDataType dataType_;
    std::size_t count_ = 0;
    std::size_t byteLength_ = 0;
    bool dense_ = false;
    Deallocator deallocator_;
};

}  // namespace coreml

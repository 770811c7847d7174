/*
 * Keeps a typed array over owned or borrowed memory and exchanges its elements as doubles. make
 * and makeCopy allocate dense storage, while wrap takes given memory with given strides; all of
 * them end in one constructor, which derives the element count, the byte length and whether the
 * layout is dense. Each element access has two steps: storageOffset checks the index and turns it
 * into an offset counted in elements, then readAt or writeAt converts by data type without a check
 * of its own. Shapes and strides must be known to be non-negative before the constructor runs,
 * because it casts them to unsigned sizes.
 */
#include "Platform/CoreML/MLMultiArray.hpp"

#include "Platform/CoreML/MLModelError.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace coreml {
namespace {

// Throws instead of wrapping around, so that an enormous shape cannot end up with a small
// allocation.
std::size_t checkedMultiply(std::size_t a, std::size_t b) {
    std::size_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        throw MLModelError(MLModelError::Code::generic, "Multi-array size overflows memory.");
    return result;
}

// Has to run before elementCount, whose cast would turn -1 into a huge unsigned size.
void checkShape(const MLShape& shape) {
    for (auto dimension : shape)
        if (dimension < 0)
            throw MLModelError(MLModelError::Code::generic,
                               "Multi-array shape has a negative dimension " +
                                   std::to_string(dimension) + ".");
}

// A shape without dimensions is a scalar: one element.
std::size_t elementCount(const MLShape& shape) {
    std::size_t count = 1;
    for (auto dimension : shape)
        count = checkedMultiply(count, static_cast<std::size_t>(dimension));
    return count;
}

}  // namespace

std::string shapeText(const MLShape& shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

// Strides count elements, not bytes, and the last dimension varies fastest: {2, 3, 4} gives {12,
// 4, 1}.
MLShape denseStrides(const MLShape& shape) {
    MLShape strides(shape.size());
    std::int64_t stride = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
        strides[k] = stride;
        // A zero dimension counts as 1 here, so the strides before it do not collapse to zero: {2,
        // 0, 3} gives {3, 3, 1}.
        stride *= shape[k] > 0 ? shape[k] : 1;
    }
    return strides;
}

// The number of elements the storage must span, padding after the last row included: shape {2, 3}
// with strides {4, 1} has its last element at 4 + 2 = 6, yet spans 4 · 2 = 8. Where strides
// overlap, the last element decides: {3, 3} with strides {1, 1} spans 5. A scalar spans 1.
std::size_t storageExtent(const MLShape& shape, const MLShape& strides) {
    // Must come first: with a zero dimension, `dimension - 1` below would wrap around.
    if (elementCount(shape) == 0) return 0;
    std::size_t padded = 0, lastElement = 0;
    for (std::size_t k = 0; k < shape.size() && k < strides.size(); ++k) {
        const auto dimension = static_cast<std::size_t>(shape[k]);
        const auto stride = static_cast<std::size_t>(strides[k]);
        padded = std::max(padded, checkedMultiply(stride, dimension));
        lastElement += checkedMultiply(stride, dimension - 1);
    }
    return std::max(padded, lastElement + 1);
}

namespace {

// Owned storage is 64-byte aligned like every model buffer, and never a null pointer; its
// contents are left unset.
void* allocateElements(std::size_t bytes, std::size_t& allocation) {
    // aligned_alloc is given a multiple of the alignment: 10 bytes take 64, 65 take 128, and 0
    // still take 64.
    allocation = (bytes + 63) / 64 * 64 + (bytes == 0 ? 64 : 0);
    void* memory = std::aligned_alloc(64, allocation);
    if (memory == nullptr)
        throw MLModelError(MLModelError::Code::generic, "Cannot allocate a multi-array of " +
                                                            std::to_string(bytes) + " bytes.");
    return memory;
}

}  // namespace

std::shared_ptr<MLMultiArray> MLMultiArray::makeCopy(const MLMultiArray& source) {
    if (!source.isDense()) {
        auto copy = make(source.shape(), source.dataType());
        // The copy is dense, so the linear index is also its storage offset and writeAt can be
        // called directly. Going through double loses nothing, as it holds the numbers of all four
        // data types exactly.
        for (std::size_t i = 0; i < source.count(); ++i) copy->writeAt(i, source.value(i));
        return copy;
    }
    const std::size_t bytes = checkedMultiply(source.count(), byteWidth(source.dataType()));
    std::size_t allocation = 0;
    void* memory = allocateElements(bytes, allocation);
    std::memcpy(memory, source.dataPointer(), bytes);
    // Only the tail up to the rounded size is still unset, so both ways of allocating leave zeros
    // after the elements.
    std::memset(static_cast<char*>(memory) + bytes, 0, allocation - bytes);
    std::unique_ptr<MLMultiArray> array;
    // If the constructor throws, no destructor runs, so the memory must be freed here; once it
    // succeeds, the array frees it through its deallocator.
    try {
        array.reset(new MLMultiArray(memory, source.shape(), source.dataType(), denseStrides(source.shape()), std::free));
    } catch (...) {
        std::free(memory);
        throw;
    }
    return std::shared_ptr<MLMultiArray>(std::move(array));
}

std::shared_ptr<MLMultiArray> MLMultiArray::make(MLShape shape, MLMultiArrayDataType dataType) {
    checkShape(shape);
    const std::size_t bytes = checkedMultiply(elementCount(shape), byteWidth(dataType));
    std::size_t allocation = 0;
    void* memory = allocateElements(bytes, allocation);
    std::memset(memory, 0, allocation);
    // Taken before the shape is moved into the constructor.
    MLShape strides = denseStrides(shape);
    std::unique_ptr<MLMultiArray> array;
    try {
        array.reset(new MLMultiArray(memory, std::move(shape), dataType, std::move(strides),
                                     std::free));
    } catch (...) {
        std::free(memory);
        throw;
    }
    return std::shared_ptr<MLMultiArray>(std::move(array));
}

// Copies nothing: the array uses the caller's memory and hands it to the deallocator when
// destroyed. The checks before construction throw without calling the deallocator, so the memory
// then remains the caller's.
std::shared_ptr<MLMultiArray> MLMultiArray::wrap(void* bytes, MLShape shape,
                                                 MLMultiArrayDataType dataType, MLShape strides,
                                                 Deallocator deallocator) {
    checkShape(shape);
    if (strides.size() != shape.size())
        throw MLModelError(MLModelError::Code::generic,
                           "Multi-array has " + std::to_string(shape.size()) + " dimensions but " +
                               std::to_string(strides.size()) + " strides.");
    for (auto stride : strides)
        if (stride < 0)
            throw MLModelError(MLModelError::Code::generic,
                               "Multi-array stride " + std::to_string(stride) + " is negative.");
    auto array = std::shared_ptr<MLMultiArray>(new MLMultiArray(
        bytes, std::move(shape), dataType, std::move(strides), std::move(deallocator)));
    // Tested after construction because the byte length is worked out there. A null pointer is
    // accepted when the shape has no elements.
    if (bytes == nullptr && array->byteLength_ > 0) {
        array->deallocator_ = nullptr;  // a failed wrap leaves the memory with the caller
        throw MLModelError(MLModelError::Code::generic, "Multi-array storage is missing.");
    }
    return array;
}

MLMultiArray::MLMultiArray(void* bytes, MLShape shape, MLMultiArrayDataType dataType,
                           MLShape strides, Deallocator deallocator)
    : bytes_(bytes), shape_(std::move(shape)), strides_(std::move(strides)), dataType_(dataType),
      deallocator_(std::move(deallocator)) {
    // The body reads the members, as the parameters have been moved from.
    count_ = elementCount(shape_);
    byteLength_ = checkedMultiply(storageExtent(shape_, strides_), byteWidth(dataType_));
    // Dense means exactly the row-major strides. Shape {1, 3} with strides {4, 1} does not count,
    // although its elements are adjacent; it takes the slower path to the same elements.
    dense_ = strides_ == denseStrides(shape_);
}

MLMultiArray::~MLMultiArray() {
    // Without a deallocator the memory is borrowed and left alone.
    if (deallocator_) deallocator_(bytes_);
}

void* MLMultiArray::checkedPointer(MLMultiArrayDataType wanted) {
    if (wanted != dataType_)
        throw MLModelError(MLModelError::Code::featureType,
                           "Multi-array of data type " + std::to_string(rawValue(dataType_)) +
                               " read as data type " + std::to_string(rawValue(wanted)) + ".");
    return bytes_;
}

std::size_t MLMultiArray::storageOffset(std::size_t linearIndex) const {
    // This check also guards the division below: a zero dimension makes the count 0, so every
    // index is refused before anything is divided by it.
    if (linearIndex >= count_)
        throw std::out_of_range("Multi-array index " + std::to_string(linearIndex) +
                                " is beyond its " + std::to_string(count_) + " elements.");
    if (dense_) return linearIndex;
    std::size_t offset = 0;
    // Peels off the indices from the last dimension to the first. For shape {2, 3} with strides
    // {4, 1}, index 4 gives 4 % 3 = 1, then 4 / 3 = 1 in the row, so the offset is 1 · 1 + 1 · 4 =
    // 5.
    for (std::size_t k = shape_.size(); k-- > 0;) {
        const auto dimension = static_cast<std::size_t>(shape_[k]);
        offset += (linearIndex % dimension) * static_cast<std::size_t>(strides_[k]);
        linearIndex /= dimension;
    }
    return offset;
}

// Takes one index per dimension, each checked against its own bound; a scalar takes an empty span
// and gives offset 0.
std::size_t MLMultiArray::storageOffset(std::span<const std::int64_t> indices) const {
    if (indices.size() != shape_.size())
        throw std::out_of_range("Multi-array of " + std::to_string(shape_.size()) +
                                " dimensions indexed with " + std::to_string(indices.size()) +
                                " indices.");
    std::size_t offset = 0;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (indices[k] < 0 || indices[k] >= shape_[k])
            throw std::out_of_range("Multi-array index " + std::to_string(indices[k]) +
                                    " is outside dimension " + std::to_string(k) + ".");
        offset += static_cast<std::size_t>(indices[k] * strides_[k]);
    }
    return offset;
}

double MLMultiArray::readAt(std::size_t offset) const {
    switch (dataType_) {
    case MLMultiArrayDataType::float16: return static_cast<const _Float16*>(bytes_)[offset];
    case MLMultiArrayDataType::float32: return static_cast<const float*>(bytes_)[offset];
    case MLMultiArrayDataType::float64: return static_cast<const double*>(bytes_)[offset];
    case MLMultiArrayDataType::int32: return static_cast<const std::int32_t*>(bytes_)[offset];
    }
    return 0;
}

void MLMultiArray::writeAt(std::size_t offset, double number) {
    switch (dataType_) {
    case MLMultiArrayDataType::float16:
        static_cast<_Float16*>(bytes_)[offset] = static_cast<_Float16>(number);
        return;
    case MLMultiArrayDataType::float32:
        static_cast<float*>(bytes_)[offset] = static_cast<float>(number);
        return;
    case MLMultiArrayDataType::float64: static_cast<double*>(bytes_)[offset] = number; return;
    case MLMultiArrayDataType::int32: {
        // Converting an out-of-range double to an integer is undefined; clamp first.
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        // NaN is tested first because fmax would drop it and yield the lowest integer. Fractions
        // are cut toward zero: 2.9 is stored as 2, and 3e9 as 2147483647.
        const double clamped =
            std::isnan(number) ? 0.0 : std::fmin(std::fmax(number, lowest), highest);
        static_cast<std::int32_t*>(bytes_)[offset] = static_cast<std::int32_t>(clamped);
        return;
    }
    }
}

double MLMultiArray::value(std::size_t linearIndex) const {
    return readAt(storageOffset(linearIndex));
}

void MLMultiArray::setValue(std::size_t linearIndex, double number) {
    writeAt(storageOffset(linearIndex), number);
}

// In a {2, 3} array the indices {1, 1} reach the same element as linear index 4, whatever the
// strides.
double MLMultiArray::value(std::span<const std::int64_t> indices) const {
    return readAt(storageOffset(indices));
}

void MLMultiArray::setValue(std::span<const std::int64_t> indices, double number) {
    writeAt(storageOffset(indices), number);
}

}  // namespace coreml

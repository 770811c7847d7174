/*
 * Implements the interpreter's tensor: a shape, an element type and a pointer to four-byte
 * elements, with a shared keeper that owns the memory. Half-precision tensors hold ordinary floats
 * whose values are rounded to what a half can represent, so one storage layout serves every type.
 * Copying or reshaping a tensor shares its storage, which makes it necessary to know that the
 * storage is unshared before overwriting it. New storage comes from the recycler with arbitrary
 * contents, while borrowed storage stays where its owner put it.
 */
#include "Platform/CoreML/MLProgram/Tensor.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/StorageRecycler.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kElementBytes = 4;  // float or int32, whatever the type

}  // namespace

std::size_t elementCount(const Shape& shape) {
    const auto count = checkedElementCount(shape);
    if (!count)
        throw MLModelError(MLModelError::Code::generic, "Tensor shape " + shapeText(shape) + " is not a size.");
    return *count;
}

std::string shapeText(const Shape& shape) {
    std::string text = "[";
    // An empty shape gives "[]", and {2, 3} gives "[2, 3]".
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

std::string numberText(double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which fits in 32 characters. It adds no terminator, so the string is built from the end
    // pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Tensor Tensor::zeros(DType type, Shape shape) {
    Tensor tensor = uninitialized(type, std::move(shape));
    // All-zero bits are 0 as an int32 and 0.0 as a float, so one fill through the unchecked
    // pointer serves every type.
    std::fill_n(tensor.mutableElements(), tensor.count_, std::int32_t{0});
    return tensor;
}

Tensor Tensor::uninitialized(DType type, Shape shape) {
    Tensor tensor;
    tensor.type_ = type;
    // The count has to be taken before the shape is moved away on the next line.
    tensor.count_ = limitedElementCount(shape, kElementBytes);
    tensor.shape_ = std::move(shape);
    // Four bytes either way; at least one element so the pointer is never null.
    auto storage = StorageRecycler::shared().acquire((tensor.count_ ? tensor.count_ : 1) * kElementBytes);
    // Read before `storage` is moved into the keeper, which leaves it empty.
    tensor.data_ = storage.get();
    tensor.keeper_ = std::move(storage);
    return tensor;
}

Tensor Tensor::borrowed(DType type, Shape shape, std::shared_ptr<const void> keeper,
                        const void* data) {
    Tensor tensor;
    tensor.type_ = type;
    tensor.count_ = limitedElementCount(shape, kElementBytes);
    tensor.shape_ = std::move(shape);
    tensor.keeper_ = std::move(keeper);
    // Nothing is copied: the elements must stay valid for as long as the keeper lives.
    tensor.data_ = data;
    return tensor;
}

bool Tensor::holdsStorageAlone() const noexcept {
    // A count of one is not enough. A tensor viewing an array whose other handles are gone also
    // has it, yet that memory is not a block the recycler made, so the second test turns it down.
    return keeper_.use_count() == 1 && StorageRecycler::madeBlock(keeper_);
}

const float* Tensor::floats() const {
    if (!isFloating(type_))
        throw MLModelError(MLModelError::Code::generic,
                           "A " + dtypeName(type_) + " tensor was read as floating point.");
    // A float16 tensor passes the check as well, since its elements are stored as floats.
    return static_cast<const float*>(data_);
}

const std::int32_t* Tensor::ints() const {
    if (isFloating(type_))
        throw MLModelError(MLModelError::Code::generic,
                           "A " + dtypeName(type_) + " tensor was read as integers.");
    return static_cast<const std::int32_t*>(data_);
}

// Skips the type check that the typed accessors make, for callers that treat elements as plain
// four-byte values.
std::int32_t* Tensor::mutableElements() { return static_cast<std::int32_t*>(const_cast<void*>(data_)); }

// Going through the const accessor keeps its type check, so a wrong type throws here too.
float* Tensor::mutableFloats() { return const_cast<float*>(floats()); }
std::int32_t* Tensor::mutableInts() { return const_cast<std::int32_t*>(ints()); }

// Every int32 fits a double exactly: 16777217 comes back whole, where a float would give 16777216.
// The index is not checked.
double Tensor::number(std::size_t index) const {
    // Each branch widened on its own: a float/int32 conditional would round integers through float.
    return isFloating(type_) ? static_cast<double>(static_cast<const float*>(data_)[index])
                             : static_cast<double>(static_cast<const std::int32_t*>(data_)[index]);
}

Tensor Tensor::reshaped(Shape shape) const {
    // Only the total must agree: {2, 6} can become {3, 4}, but not {5}. The result shares this
    // tensor's storage, so neither holds it alone while both live.
    if (limitedElementCount(shape, kElementBytes) != count_)
        throw MLModelError(MLModelError::Code::generic, "Cannot reshape " + shapeText(shape_) +
                                                            " to " + shapeText(shape) + ".");
    Tensor tensor = *this;
    tensor.shape_ = std::move(shape);
    return tensor;
}

void Tensor::roundToHalf() {
    if (type_ != DType::float16) return;
    // Shared storage always holds rounded values already, so only fresh results are written.
    // Rounded block by block through half precision, with the processor's conversions.
    constexpr std::size_t kBlock = 1024;
    accelerate::Float16 halves[kBlock];
    float rounded[kBlock];
    const float* values = floats();
    for (std::size_t start = 0; start < count_; start += kBlock) {
        // The last block may be short: 2500 elements go as 1024, 1024 and 452.
        const std::size_t n = std::min(kBlock, count_ - start);
        accelerate::convertFloatToHalf({values + start, n}, {halves, n});
        accelerate::convertHalfToFloat({halves, n}, {rounded, n});
        // Writes only where rounding changed the value, so a second call leaves the storage
        // untouched. A NaN differs from everything, itself included; the second test keeps it from
        // being rewritten. 70000 becomes infinity.
        for (std::size_t i = 0; i < n; ++i)
            if (rounded[i] != values[start + i] && !(rounded[i] != rounded[i]))
                const_cast<float*>(values)[start + i] = rounded[i];
    }
}

Tensor Tensor::converted(DType type) const {
    // The same type returns a tensor sharing this one's storage, not a fresh copy.
    if (type == type_) return *this;
    Tensor result = uninitialized(type, shape_);
    if (isFloating(type)) {
        float* to = result.mutableFloats();
        for (std::size_t i = 0; i < count_; ++i) to[i] = static_cast<float>(number(i));
        // Does nothing for float32; for float16 it restores the rule that stored values are
        // representable halves.
        result.roundToHalf();
        return result;
    }
    std::int32_t* to = result.mutableInts();
    const IntegerRange range = integerRange(type);
    for (std::size_t i = 0; i < count_; ++i) {
        const double value = number(i);
        // Booleans test for nonzero instead of truncating, so 0.5 becomes 1. Other types drop the
        // fraction, then clamp before the cast, because casting an out-of-range double is
        // undefined: with a highest value of 255, 300.9 gives 255. NaN is handled first, since
        // fmax would otherwise turn it into the lowest value.
        if (type == DType::boolean) to[i] = value != 0 ? 1 : 0;
        else
            to[i] = std::isnan(value) ? 0
                                      : static_cast<std::int32_t>(std::fmin(std::fmax(std::trunc(value), double(range.lowest)),
                                                                            double(range.highest)));
    }
    return result;
}

}  // namespace coreml::mlprogram

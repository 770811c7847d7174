/*
 * Builds tensors and hands out their elements, either as dense four-byte floats or int32s behind a
 * data pointer, or in one of several narrower compact forms. Reading a compact tensor through
 * floats() or ints() widens all its elements once into a buffer that copies of the tensor share,
 * while number() reads a single element without that. Reshaping, taking a part and viewing float16
 * as float32 copy only the tensor object and keep the storage shared, so a write through one dense
 * tensor shows in the others. Dense float16 tensors hold floats whose values are rounded to half
 * precision by roundToHalf() or during conversion.
 */
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kTensorElementBytes = 4;  // float or int32, whatever the type

}  // namespace

// Elements kept narrower than the tensor's four bytes (half floats, bytes, or quantized rows),
// and their widened copy once something asks for floats or int32s.
struct Tensor::CompactStorage {
    // Members are destroyed in reverse order of declaration, so the panels below go before the
    // owner of the elements they were built from. Keep each owner declared ahead of its panels.
    std::shared_ptr<const void> keeper;
    const accelerate::Float16* halves = nullptr;
    std::unique_ptr<LazyHalfPanels> halfPanels;  // of `halves`
    const std::uint8_t* bytes = nullptr;
    std::size_t byteCount = 0;
    unsigned bits = 8;         // of each element in `bytes`
    bool signedBytes = false;  // int8 or int4
    bool bytesMappedFromFile = false;
    std::shared_ptr<const QuantizedRows> quantized;
    std::unique_ptr<LazyQuantizedPanels> quantizedPanels;  // of `quantized`
    std::shared_ptr<const PalettizedRows> palettized;
    std::size_t count = 0;
    // Guards `widened`: concurrent first readers wait for one of them to fill it, and afterwards
    // the pointer stays the same for the life of this storage.
    std::once_flag widenOnce;
    std::unique_ptr<std::int32_t[]> widened;  // floats or int32s, four bytes each

    // The result holds floats for halves, quantized and palettized rows, and int32s for bytes. The
    // caller must know which, and the type checks in floats() and ints() ensure it. If the
    // allocation throws, the flag stays unset and the next call tries again.
    const void* elements() {
        std::call_once(widenOnce, [this] {
            widened.reset(new std::int32_t[count ? count : 1]);
            auto* floats = reinterpret_cast<float*>(widened.get());
            if (halves) accelerate::convertHalfToFloat({halves, count}, {floats, count});
            else if (quantized) quantized->widen(0, count, floats);
            else if (palettized) palettized->widen(0, count, floats);
            else
                for (std::size_t i = 0; i < count; ++i) widened[i] = integer(i);
        });
        return widened.get();
    }

    // Valid only when `bytes` is set. Narrow signed values are sign-extended by hand: with 4 bits,
    // a raw 15 is at least 8 and becomes 15 - 16 = -1, while a raw 7 stays 7.
    std::int32_t integer(std::size_t index) const {
        if (bits == 8) return signedBytes ? std::int32_t(static_cast<std::int8_t>(bytes[index])) : std::int32_t(bytes[index]);
        const auto value = static_cast<std::int32_t>(packedElement(bytes, byteCount, index, bits));
        return signedBytes && value >= (1 << (bits - 1)) ? value - (1 << bits) : value;
    }

    // Reads straight from the compact form, so looking at a few elements does not allocate the
    // widened copy. An int32 fits a double exactly, so the integer case loses nothing.
    double number(std::size_t index) const {
        if (halves) return static_cast<double>(halves[index]);
        if (quantized) return quantized->value(index);
        if (palettized) return palettized->value(index);
        return integer(index);
    }
};

std::size_t elementCount(const Shape& shape) {
    // The test is for a missing result, not for zero: a count of 0 is returned like any other.
    const auto count = checkedElementCount(shape);
    if (!count)
        throw MLModelError(MLModelError::Code::generic, "Tensor shape " + shapeText(shape) + " is not a size.");
    return *count;
}

// std::to_chars gives the shortest text that reads back as the same double, at most 24 characters,
// so the buffer suffices. It writes no terminator, which is why the string is cut at result.ptr.
std::string numberText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Tensor Tensor::zeros(DType type, Shape shape) {
    Tensor tensor = uninitialized(type, std::move(shape));
    // Works for floating types too, since an int32 zero has the same bits as 0.0f.
    std::fill_n(tensor.mutableElements(), tensor.count_, std::int32_t{0});
    return tensor;
}

Tensor Tensor::uninitialized(DType type, Shape shape) {
    Tensor tensor;
    tensor.type_ = type;
    // Counted before the shape is moved from on the next line.
    tensor.count_ = limitedElementCount(shape, kTensorElementBytes);
    tensor.shape_ = std::move(shape);
    // Four bytes either way; at least one element so the pointer is never null.
    auto storage = StorageRecycler::shared().acquire((tensor.count_ ? tensor.count_ : 1) * kTensorElementBytes);
    tensor.data_ = storage.get();
    tensor.keeper_ = std::move(storage);
    return tensor;
}

// Copies no elements: `data` must point at four-byte elements of the given type, and `keeper` must
// keep them alive as long as the tensor or a copy of it exists.
Tensor Tensor::borrowed(DType type, Shape shape, std::shared_ptr<const void> keeper,
                        const void* data) {
    Tensor tensor;
    tensor.type_ = type;
    tensor.count_ = limitedElementCount(shape, kTensorElementBytes);
    tensor.shape_ = std::move(shape);
    tensor.keeper_ = std::move(keeper);
    tensor.data_ = data;
    return tensor;
}

// Common start of the narrow forms: it sets the type, shape and count, and the caller then fills
// in exactly one source of elements. The storage is held by a shared pointer, so copies and
// reshapes of the tensor use the same widened buffer.
Tensor Tensor::compact(DType type, Shape shape) {
    Tensor tensor;
    tensor.type_ = type;
    // Counted at four bytes an element: floats() and ints() may widen the elements.
    tensor.count_ = limitedElementCount(shape, kTensorElementBytes);
    tensor.shape_ = std::move(shape);
    tensor.compact_ = std::make_shared<CompactStorage>();
    tensor.compact_->count = tensor.count_;
    return tensor;
}

Tensor Tensor::halfPrecision(Shape shape, std::shared_ptr<const void> keeper, const accelerate::Float16* data,
                             bool mappedFromFile) {
    Tensor tensor = compact(DType::float16, std::move(shape));
    tensor.compact_->keeper = std::move(keeper);
    tensor.compact_->halves = data;
    tensor.compact_->halfPanels = std::make_unique<LazyHalfPanels>(data, tensor.count_, mappedFromFile);
    return tensor;
}

Tensor Tensor::bytes(DType type, Shape shape, std::shared_ptr<const void> keeper, const std::uint8_t* data,
                     bool mappedFromFile) {
    if (isFloating(type) || type == DType::boolean || packedBits(type) > 8)
        throw MLModelError(MLModelError::Code::generic, "A " + dtypeName(type) + " tensor is not kept as bytes.");
    Tensor tensor = compact(type, std::move(shape));
    CompactStorage& storage = *tensor.compact_;
    storage.keeper = std::move(keeper);
    storage.bytes = data;
    storage.bits = packedBits(type);
    // Rounded up to whole bytes: 5 elements of 4 bits are 20 bits, and (20 + 7) / 8 gives 3 bytes.
    storage.byteCount = (tensor.count_ * storage.bits + 7) / 8;
    storage.signedBytes = type == DType::int8 || type == DType::int4;
    storage.bytesMappedFromFile = mappedFromFile;
    return tensor;
}

Tensor Tensor::palettized(DType type, Shape shape, std::shared_ptr<const PalettizedRows> rows) {
    Tensor tensor = compact(type, std::move(shape));
    // The order of the tests matters: a null `rows` is caught before it is read, and a zero group
    // size before it divides. Each group needs its own table, so 12 elements in groups of 4 with
    // 16 entries require 48 table values.
    if (!isFloating(type) || !rows || rows->count != tensor.count_ || rows->groupSize == 0 ||
        rows->tables.size() != tensor.count_ / rows->groupSize * rows->entries)
        throw MLModelError(MLModelError::Code::generic, "Palettized indices do not fill a " + dtypeName(type) + " tensor " +
                                                            shapeText(tensor.shape_) + ".");
    tensor.compact_->palettized = std::move(rows);
    return tensor;
}

Tensor Tensor::quantized(DType type, Shape shape, std::shared_ptr<const QuantizedRows> rows) {
    Tensor tensor = compact(type, std::move(shape));
    // One scale, zero and sum is required per row, and the rows times columns must match the
    // shape's count, so later reads by element index stay within the rows.
    if (!isFloating(type) || !rows || rows->rows * rows->columns != tensor.count_ || rows->scales.size() != rows->rows ||
        rows->zeros.size() != rows->rows || rows->sums.size() != rows->rows)
        throw MLModelError(MLModelError::Code::generic, "Quantized rows do not fill a " + dtypeName(type) + " tensor " +
                                                            shapeText(tensor.shape_) + ".");
    tensor.compact_->quantized = std::move(rows);
    // Built from the member because `rows` is null after the move above. The panels get the object
    // that this same storage keeps alive.
    tensor.compact_->quantizedPanels = std::make_unique<LazyQuantizedPanels>(*tensor.compact_->quantized);
    return tensor;
}

Tensor Tensor::inHalfPrecision() const {
    if (compact_ || type_ != DType::float16) return *this;
    auto storage = std::shared_ptr<accelerate::Float16[]>(new accelerate::Float16[count_ ? count_ : 1]);
    accelerate::convertFloatToHalf({floats(), count_}, {storage.get(), count_});
    // Taken before the call, because the move in the argument list may empty `storage` before
    // another argument is evaluated.
    const accelerate::Float16* halves = storage.get();
    return halfPrecision(shape_, std::move(storage), halves);
}

// These accessors tell which form a tensor is kept in: each gives null, 0 or false when the tensor
// is dense or compact in another form, so callers can try them in turn.
const accelerate::Float16* Tensor::halves() const noexcept { return compact_ ? compact_->halves : nullptr; }
const LazyHalfPanels* Tensor::halfPanels() const noexcept { return compact_ ? compact_->halfPanels.get() : nullptr; }
const std::uint8_t* Tensor::storedBytes() const noexcept { return compact_ ? compact_->bytes : nullptr; }
unsigned Tensor::storedBits() const noexcept { return compact_ && compact_->bytes ? compact_->bits : 0; }
bool Tensor::storedBytesMappedFromFile() const noexcept { return compact_ && compact_->bytes && compact_->bytesMappedFromFile; }
const QuantizedRows* Tensor::quantizedRows() const noexcept { return compact_ ? compact_->quantized.get() : nullptr; }
const LazyQuantizedPanels* Tensor::quantizedPanels() const noexcept {
    return compact_ ? compact_->quantizedPanels.get() : nullptr;
}
const PalettizedRows* Tensor::palettizedRows() const noexcept { return compact_ ? compact_->palettized.get() : nullptr; }

// True only when no other tensor shares the keeper and the block came from the recycler or was
// given up. A sole reference to merely borrowed memory is not enough, and a compact tensor, which
// has no keeper_, gives false.
bool Tensor::holdsStorageAlone() const noexcept {
    return keeper_.use_count() == 1 && (givenUp_ || StorageRecycler::madeBlock(keeper_));
}

Tensor Tensor::givenUp() const {
    if (compact_ || !data_ || !keeper_ || StorageRecycler::madeBlock(keeper_)) return *this;
    Tensor tensor = *this;
    // A holder of its own counts the program's views of the elements, not the owner's references.
    tensor.keeper_ = std::make_shared<std::shared_ptr<const void>>(keeper_);
    tensor.givenUp_ = true;
    return tensor;
}

// The type is checked first because the same four bytes could be read either way. On a compact
// tensor the first call pays for widening all elements.
const float* Tensor::floats() const {
    if (!isFloating(type_))
        throw MLModelError(MLModelError::Code::generic,
                           "A " + dtypeName(type_) + " tensor was read as floating point.");
    if (compact_) return static_cast<const float*>(compact_->elements());
    return static_cast<const float*>(data_);
}

const std::int32_t* Tensor::ints() const {
    if (isFloating(type_))
        throw MLModelError(MLModelError::Code::generic,
                           "A " + dtypeName(type_) + " tensor was read as integers.");
    if (compact_) return static_cast<const std::int32_t*>(compact_->elements());
    return static_cast<const std::int32_t*>(data_);
}

std::int32_t* Tensor::mutableElements() { return static_cast<std::int32_t*>(const_cast<void*>(data_)); }

// Compact tensors are refused because a write would land in the widened copy while number() and
// halves() went on reading the narrow elements. The flag is cleared since the caller may store
// values that are not half precision. No copy is made, so writes reach every tensor sharing the
// storage.
float* Tensor::mutableFloats() {
    if (compact_) throw MLModelError(MLModelError::Code::generic, "A tensor kept in compact storage was written to.");
    rounded_ = false;
    return const_cast<float*>(floats());
}
std::int32_t* Tensor::mutableInts() {
    if (compact_) throw MLModelError(MLModelError::Code::generic, "A tensor kept in compact storage was written to.");
    return const_cast<std::int32_t*>(ints());
}

double Tensor::number(std::size_t index) const {
    if (compact_) return compact_->number(index);
    // Each branch widened on its own: a float/int32 conditional would round integers through float.
    return isFloating(type_) ? static_cast<double>(static_cast<const float*>(data_)[index])
                             : static_cast<double>(static_cast<const std::int32_t*>(data_)[index]);
}

Tensor Tensor::reshaped(Shape shape) const {
    if (limitedElementCount(shape, kTensorElementBytes) != count_)
        throw MLModelError(MLModelError::Code::generic, "Cannot reshape " + shapeText(shape_) +
                                                            " to " + shapeText(shape) + ".");
    Tensor tensor = *this;
    tensor.shape_ = std::move(shape);
    return tensor;
}

// Gives a contiguous row-major range, starting `offset` elements in, that shares the storage and
// its keeper. Compact tensors give nullopt, as their elements are not behind data_.
std::optional<Tensor> Tensor::part(std::size_t offset, Shape shape) const {
    const std::size_t count = limitedElementCount(shape, kTensorElementBytes);
    // Subtracting instead of adding avoids overflow, and testing `offset` first keeps the
    // subtraction from wrapping. Of 100 elements, offset 90 with count 10 passes and count 11 does
    // not.
    if (compact_ || !data_ || offset > count_ || count > count_ - offset) return std::nullopt;
    Tensor tensor = *this;
    tensor.shape_ = std::move(shape);
    tensor.count_ = count;
    tensor.data_ = static_cast<const char*>(data_) + offset * kTensorElementBytes;
    return tensor;
}

void Tensor::roundToHalf() {
    if (type_ != DType::float16 || compact_ || rounded_) return;
    // Shared storage always holds rounded values already, and the rounding writes only values
    // that change, so only fresh results are written. Large results are rounded on all cores.
    static constexpr std::size_t kChunk = std::size_t(1) << 16;
    float* values = const_cast<float*>(floats());
    parallelFor(count_, kChunk, [values](std::size_t begin, std::size_t end) {
        accelerate::roundToHalfPrecision({values + begin, end - begin});
    });
}

// The result may share storage with this tensor: it does for the same type and for dense float16
// seen as float32. Other conversions fill fresh storage.
Tensor Tensor::converted(DType type) const {
    if (type == type_) return *this;
    if (type == DType::float32 && type_ == DType::float16 && !compact_) {
        // Half-precision values are kept as floats already: the same storage, seen as float32.
        Tensor widened = *this;
        widened.type_ = DType::float32;
        widened.rounded_ = false;
        return widened;
    }
    Tensor result = uninitialized(type, shape_);
    if (isFloating(type)) {
        float* to = result.mutableFloats();
        if (isFloating(type_)) {
            // Copied and, to half precision, rounded chunk by chunk, in one parallel region.
            const float* from = floats();
            const bool rounds = type == DType::float16;
            parallelFor(count_, kSmallStepElementsPerTask, [from, to, rounds](std::size_t begin, std::size_t end) {
                std::copy(from + begin, from + end, to + begin);
                if (rounds) accelerate::roundToHalfPrecision({to + begin, end - begin});
            });
            if (rounds) result.markRoundedToHalf();
            return result;
        }
        // Integers widened exactly to double, then rounded to float, as number() gives them.
        const std::int32_t* from = ints();
        for (std::size_t i = 0; i < count_; ++i) to[i] = static_cast<float>(static_cast<double>(from[i]));
        // Does nothing for float32, as only float16 tensors are rounded.
        result.roundToHalf();
        return result;
    }
    std::int32_t* to = result.mutableInts();
    const IntegerRange range = integerRange(type);
    for (std::size_t i = 0; i < count_; ++i) {
        // Read through number(), so a compact source is converted without building its widened
        // copy.
        const double value = number(i);
        if (type == DType::boolean) to[i] = value != 0 ? 1 : 0;
        else
            to[i] = std::isnan(value) ? 0
                                      : static_cast<std::int32_t>(std::fmin(std::fmax(std::trunc(value), double(range.lowest)),
                                                                            double(range.highest)));
    }
    return result;
}

}  // namespace coreml::mlprogram

#pragma once
// The values an ML program computes with. Floating tensors keep their elements as float, fp16
// ones rounded to half precision after every operation; integer and bool tensors keep int32
// elements within their type's range (bool as 0 or 1). Storage is shared and immutable once an
// operation has produced it, so constants (possibly memory-mapped weights) are handed out without
// copies.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Storage/CompactWeights.hpp"
#include "Platform/CoreML/MLProgram/Tensors/DType.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreml::mlprogram {

class LazyHalfPanels;
class LazyQuantizedPanels;
using Shape = std::vector<std::int64_t>;

std::size_t elementCount(const Shape& shape);
using coreml::shapeText;
// A number as the shortest text that reads back the same (C locale), for messages.
std::string numberText(double value);

class Tensor {
public:
    Tensor() = default;
    // New zero-filled storage (from the process's StorageRecycler). Every way of making a tensor (these two and reshaped) checks its
    // shape against tensorByteLimit() first and throws TensorTooLargeError over it.
    static Tensor zeros(DType type, Shape shape);
    // New storage whose elements are left unset, for a kernel that writes every one of them.
    static Tensor uninitialized(DType type, Shape shape);
    // Elements owned elsewhere: `keeper` holds them alive; `data` is float for floating types,
    // int32 otherwise.
    static Tensor borrowed(DType type, Shape shape, std::shared_ptr<const void> keeper,
                           const void* data);
    // A float16 tensor whose elements stay in half precision (weights as a bundle stores them,
    // half the memory): products read them packed in panels (LazyHalfPanels; `mappedFromFile`
    // says the elements are a read-only mapping of a weight file); floats() widens them once, on
    // first use.
    static Tensor halfPrecision(Shape shape, std::shared_ptr<const void> keeper, const accelerate::Float16* data,
                                bool mappedFromFile = false);
    // Integers of 8 bits or fewer (int8, uint8, int4, uint1 ... uint6) packed as a weight file
    // holds them (least significant bits first), kept so: ints() widens them once, on first use
    // (`mappedFromFile` as for halfPrecision()).
    static Tensor bytes(DType type, Shape shape, std::shared_ptr<const void> keeper, const std::uint8_t* data,
                        bool mappedFromFile = false);
    // A float16 or float32 tensor whose elements are the dequantized values of `rows` (of its
    // count), kept at a byte each: products read them packed in panels (LazyQuantizedPanels) or
    // as integers; floats() widens them once.
    static Tensor quantized(DType type, Shape shape, std::shared_ptr<const QuantizedRows> rows);
    // Likewise, the table values of palettized indices kept as stored.
    static Tensor palettized(DType type, Shape shape, std::shared_ptr<const PalettizedRows> rows);
    // This float16 tensor kept in half precision from now on (its values are rounded already);
    // a tensor kept narrower already stays as it is.
    Tensor inHalfPrecision() const;

    DType dtype() const noexcept { return type_; }
    const Shape& shape() const noexcept { return shape_; }
    std::size_t rank() const noexcept { return shape_.size(); }
    std::size_t count() const noexcept { return count_; }
    bool empty() const noexcept { return !data_ && !compact_; }
    // Whether the elements are in storage zeros() or uninitialized() made (never borrowed), or
    // borrowed elements given up (givenUp()), that no other tensor shares, so nothing else sees
    // them change.
    bool holdsStorageAlone() const noexcept;
    // These borrowed float or int32 elements under a holder of their own, for a prediction's
    // input whose owner gives its contents up (the caller's array that also receives an output):
    // the program may write over them once no other tensor shares that holder. Any other tensor
    // is returned as it is.
    Tensor givenUp() const;
    bool isGivenUp() const noexcept { return givenUp_; }
    // Whether the elements are kept narrower than float or int32 (floats() and ints() widen
    // them into storage of their own).
    bool keptCompact() const noexcept { return compact_ != nullptr; }
    // Whether the elements are the ones at `data`.
    bool storesAt(const void* data) const noexcept { return !compact_ && data_ == data; }

    const float* floats() const;
    // The half-precision elements of a tensor kept so, else nullptr.
    const accelerate::Float16* halves() const noexcept;
    // The product kernel's packed form of a tensor kept in half precision (packed on a product's
    // first request, shared by every copy of the tensor), else nullptr.
    const LazyHalfPanels* halfPanels() const noexcept;
    // The stored bytes of an integer tensor kept so (bytes()), else nullptr, and the bits each
    // element takes in them.
    const std::uint8_t* storedBytes() const noexcept;
    unsigned storedBits() const noexcept;
    // Whether those bytes are a read-only mapping of a weight file.
    bool storedBytesMappedFromFile() const noexcept;
    // The integers of a quantized tensor (quantized()), else nullptr.
    const QuantizedRows* quantizedRows() const noexcept;
    // Their packed form for the panel kernel (packed on a product's first request, shared by
    // every copy of the tensor), else nullptr.
    const LazyQuantizedPanels* quantizedPanels() const noexcept;
    // The indices and tables of a palettized tensor (palettized()), else nullptr.
    const PalettizedRows* palettizedRows() const noexcept;
    const std::int32_t* ints() const;
    // Writable elements: only for a tensor an operation has just made with zeros() or uninitialized().
    float* mutableFloats();
    std::int32_t* mutableInts();

    // Element i as a double whatever the type.
    double number(std::size_t index) const;

    // The same elements seen with another shape of equal count.
    Tensor reshaped(Shape shape) const;
    // Elements offset ..< offset + elementCount(shape) seen with `shape`, sharing this tensor's
    // storage (which keeps them alive); nothing for a tensor kept in compact storage.
    std::optional<Tensor> part(std::size_t offset, Shape shape) const;
    // Rounds the elements of a float16 tensor to half precision in place; values already
    // rounded are left untouched, so shared (already rounded) storage is never written.
    void roundToHalf();
    // Says that a kernel has rounded every element it wrote (as a product does tile by tile), so
    // roundToHalf() has nothing left to do; writing through mutableFloats() again takes it back.
    void markRoundedToHalf() noexcept { rounded_ = true; }
    // A copy converted to `type` (floats to integers truncate toward zero and clamp to the
    // type's range; NaN becomes 0). Between floating types it is copied, and rounded to half
    // precision, chunk by chunk in one parallel region (a program's cast of its input); from
    // float16 kept as floats to float32 it shares this tensor's storage (a program's cast of its
    // output), which no step then writes while this tensor still holds it.
    Tensor converted(DType type) const;

private:
    // A tensor of compact storage, its form still to be filled in.
    static Tensor compact(DType type, Shape shape);
    std::int32_t* mutableElements();

    DType type_ = DType::float32;
    Shape shape_;
    std::size_t count_ = 0;
    std::shared_ptr<const void> keeper_;
    const void* data_ = nullptr;
    struct CompactStorage;
    std::shared_ptr<CompactStorage> compact_;  // elements kept narrower than float or int32
    bool rounded_ = false;
    bool givenUp_ = false;
};

}  // namespace coreml::mlprogram

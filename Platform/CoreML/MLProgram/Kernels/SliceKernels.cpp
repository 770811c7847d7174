// Slices: slice_by_index (numpy's x[begin:end:stride, ...] with masks), slice_by_size, and
// slice_update, which writes a tensor into such a slice of a copy of x (or of x itself, when
// nothing reads x after it).
#include "Platform/CoreML/MLProgram/Shapes/SliceIndexing.hpp"
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cstring>

namespace coreml::mlprogram {
namespace {

// Where a slice lies in x: the first element, the step between elements (in elements of x) and
// the count along each axis, and which axes are indexed away.
struct Slice {
    std::int64_t base = 0;
    Shape shape;                        // one count per axis of x
    std::vector<std::int64_t> strides;  // one per axis of x
    Shape kept;                         // the counts of the axes not squeezed: the result's shape
};

// One value per axis of x: the argument's, or `fallback` for each when it is not given.
std::vector<std::int64_t> perAxis(const OpInputs& op, const char* name, std::size_t rank,
                                  std::optional<std::int64_t> fallback) {
    auto values = fallback && !op.has(name) ? std::vector<std::int64_t>(rank, *fallback) : op.integers(name);
    if (values.size() != rank) op.fail(std::string(name) + " needs one value per axis of x, " + std::to_string(rank) + ".");
    return values;
}

// The slice begin, end, stride and the three masks name (SliceIndexing.hpp).
Slice indexedSlice(const OpInputs& op, const Shape& shape) {
    const std::size_t rank = shape.size();
    const auto begin = perAxis(op, "begin", rank, std::nullopt), end = perAxis(op, "end", rank, std::nullopt);
    const auto stride = perAxis(op, "stride", rank, 1);
    const auto beginMask = perAxis(op, "begin_mask", rank, 0), endMask = perAxis(op, "end_mask", rank, 0),
               squeezeMask = perAxis(op, "squeeze_mask", rank, 0);
    const auto dense = denseStridesOf(shape);
    Slice slice;
    for (std::size_t k = 0; k < rank; ++k) {
        const auto axis = slicedAxis(shape[k], begin[k], end[k], stride[k], beginMask[k], endMask[k], squeezeMask[k]);
        if (!axis && squeezeMask[k])
            op.fail("axis " + std::to_string(k) + " is squeezed at " + std::to_string(begin[k]) + ", outside its " +
                    std::to_string(shape[k]) + " elements.");
        if (!axis) op.fail("the stride of axis " + std::to_string(k) + " is 0.");
        if (axis->count) slice.base += axis->from * dense[k];
        slice.shape.push_back(axis->count);
        slice.strides.push_back(axis->step * dense[k]);
        if (!squeezeMask[k]) slice.kept.push_back(axis->count);
    }
    return slice;
}

// A slice that is one run of x's elements at least half as long as x is a view of them, not a
// copy (the keys half of a joint cache); a shorter one is copied, so it never holds a much
// larger block alive. Of a tensor kept in half precision (a position table the program slices
// for its length) only the slice is widened: no float copy of the whole tensor is made and kept.
Tensor sliceOf(const Tensor& x, const Shape& shape, const std::vector<std::int64_t>& strides, std::int64_t base,
               const Shape& kept) {
    if (const accelerate::Float16* halves = x.halves()) {
        Tensor result = Tensor::uninitialized(x.dtype(), kept);
        widenStrided(halves, result.mutableFloats(), shape, strides, base);
        result.markRoundedToHalf();
        return result;
    }
    std::int64_t run = 1;
    bool contiguous = true;
    for (std::size_t k = shape.size(); k-- > 0;) {
        if (shape[k] > 1 && strides[k] != run) contiguous = false;
        run *= shape[k];
    }
    if (contiguous && run > 0 && 2 * static_cast<std::size_t>(run) >= x.count())
        if (auto view = x.part(static_cast<std::size_t>(base), kept)) return *view;
    return stridedCopy(x, shape, strides, base).reshaped(kept);
}

std::vector<Tensor> sliceByIndex(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Slice slice = indexedSlice(op, x.shape());
    return {sliceOf(x, slice.shape, slice.strides, slice.base, slice.kept)};
}

// x[begin[k] : begin[k] + size[k]] along each axis k; a size of -1 runs to the end.
std::vector<Tensor> sliceBySize(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t rank = x.rank();
    const auto begin = perAxis(op, "begin", rank, std::nullopt), size = perAxis(op, "size", rank, std::nullopt);
    const auto dense = denseStridesOf(x.shape());
    Shape shape;
    std::int64_t base = 0;
    for (std::size_t k = 0; k < rank; ++k) {
        const std::int64_t dimension = x.shape()[k], from = begin[k] < 0 ? begin[k] + dimension : begin[k];
        const std::int64_t count = size[k] == -1 ? dimension - from : size[k];
        if (from < 0 || from > dimension || count < 0 || count > dimension - from)
            op.fail("begin " + std::to_string(begin[k]) + " and size " + std::to_string(size[k]) + " leave axis " +
                    std::to_string(k) + " of " + shapeText(x.shape()) + ".");
        if (count) base += from * dense[k];
        shape.push_back(count);
    }
    return {sliceOf(x, shape, dense, base, shape)};
}

// x with the slice slice_by_index would take replaced by update, of the slice's shape.
std::vector<Tensor> sliceUpdate(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& update = op.tensor("update");
    const Slice slice = indexedSlice(op, x.shape());
    if (update.dtype() != x.dtype())
        op.fail("update is " + dtypeName(update.dtype()) + ", x is " + dtypeName(x.dtype()) + ".");
    if (update.shape() != slice.kept)
        op.fail("update has shape " + shapeText(update.shape()) + ", the slice " + shapeText(slice.kept) + ".");
    // Over x itself when nothing reads it after (a cache a step updates): only the slice is written.
    Tensor result = op.resultOver(x, x.dtype());
    char* to = mutableElementBytes(result);
    if (!result.storesAt(elementBytes(x))) std::memcpy(to, elementBytes(x), x.count() * kStoredElementBytes);
    const char* from = elementBytes(update);
    forEachStrided(slice.shape, slice.strides, slice.base, [&](std::size_t i, std::int64_t offset) {
        std::memcpy(to + kStoredElementBytes * static_cast<std::size_t>(offset), from + kStoredElementBytes * i, kStoredElementBytes);
    });
    return {result};
}

}  // namespace

void addSliceKernels(KernelTable& table) {
    table["slice_by_index"] = sliceByIndex;
    table["slice_by_size"] = sliceBySize;
    table["slice_update"] = sliceUpdate;
}

}  // namespace coreml::mlprogram

/*
 * Holds the index arithmetic that tensor kernels build on: shapes and axes become strides, and
 * strides become flat element offsets. Strides here count elements, not bytes, and run row-major
 * with the last axis fastest. Bad program arguments go to op.fail with a message, and the code
 * after each such check relies on that call not returning. Transposing shows the usual path: the
 * permutation is checked and turned into strides, which then drive one generic strided copy.
 */
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"

#include <algorithm>
#include <limits>

namespace coreml::mlprogram {

Shape broadcastShapes(const OpInputs& op, const Shape& a, const Shape& b) {
    const std::size_t rank = std::max(a.size(), b.size());
    Shape result(rank, 1);
    for (std::size_t k = 0; k < rank; ++k) {
        // Shapes are aligned at their last axes, and axes missing at the front count as 1. For {4,
        // 1, 3} and {2, 3}, b is read as {1, 2, 3} and the result is {4, 2, 3}.
        const auto da = k < rank - a.size() ? 1 : a[k - (rank - a.size())];
        const auto db = k < rank - b.size() ? 1 : b[k - (rank - b.size())];
        if (da != db && da != 1 && db != 1)
            op.fail("shapes " + shapeText(a) + " and " + shapeText(b) + " do not broadcast.");
        // Taking the other side when da is 1, rather than the larger of the two, lets 1 against 0
        // give 0, so an empty operand yields an empty result.
        result[k] = da == 1 ? db : da;
    }
    return result;
}

std::vector<std::size_t> broadcastStrides(const Shape& shape, const Shape& output) {
    std::vector<std::size_t> strides(output.size(), 0);
    std::size_t stride = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
        // The output's rank must be at least the shape's, or this unsigned subtraction wraps.
        const std::size_t position = k + (output.size() - shape.size());
        // Stride 0 makes every step along a length-1 axis reread the same element: {4, 1, 3}
        // within {4, 2, 3} gives {3, 0, 1}.
        strides[position] = shape[k] == 1 ? 0 : stride;
        stride *= static_cast<std::size_t>(shape[k]);
    }
    return strides;
}

void forEachBroadcast(const Shape& output, const Shape& a, const Shape& b,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
    const std::size_t count = elementCount(output);
    if (count == 0) return;
    // With equal shapes all three indices coincide, so the carrying below is skipped.
    if (a == output && b == output) {
        for (std::size_t i = 0; i < count; ++i) body(i, i, i);
        return;
    }
    const auto sa = broadcastStrides(a, output), sb = broadcastStrides(b, output);
    const std::size_t rank = output.size();
    std::vector<std::int64_t> index(rank, 0);
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i < count; ++i) {
        body(i, ia, ib);
        // Counts like an odometer from the last axis. When an axis reaches its end, its whole
        // travel is subtracted and the carry moves one axis left, so the offsets are never
        // recomputed from the full index.
        for (std::size_t k = rank; k-- > 0;) {
            ia += sa[k];
            ib += sb[k];
            if (++index[k] < output[k]) break;
            ia -= sa[k] * static_cast<std::size_t>(output[k]);
            ib -= sb[k] * static_cast<std::size_t>(output[k]);
            index[k] = 0;
        }
    }
}

std::size_t normalizedAxis(const OpInputs& op, std::int64_t axis, std::size_t rank) {
    const auto signedRank = static_cast<std::int64_t>(rank);
    // With rank 3, axis -1 becomes 2, while 3 and -4 fail. Rank 0 accepts no axis.
    if (axis < -signedRank || axis >= signedRank)
        op.fail("axis " + std::to_string(axis) + " is outside a tensor of rank " + std::to_string(rank) + ".");
    return static_cast<std::size_t>(axis < 0 ? axis + signedRank : axis);
}

// Multiplies the dimensions on either side of the axis: {2, 3, 4, 5} split at 1 gives outer 2,
// extent 3, inner 20.
AxisSplit splitAt(const Shape& shape, std::size_t axis) {
    AxisSplit split;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const auto dimension = static_cast<std::size_t>(shape[k]);
        if (k < axis) split.outer *= dimension;
        else if (k == axis) split.extent = dimension;
        else split.inner *= dimension;
    }
    return split;
}

// Keeps the marked axes with the strides they have in the full tensor. For {2, 3, 4} with axes 0
// and 2 marked, sizes {2, 4} and strides {12, 1} give 0, 1, 2, 3, 12, 13, 14, 15.
std::vector<std::size_t> axisOffsets(const Shape& shape, const std::vector<bool>& along) {
    const auto dense = denseStridesOf(shape);
    Shape sizes;
    std::vector<std::int64_t> strides;
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (along[k]) {
            sizes.push_back(shape[k]);
            strides.push_back(dense[k]);
        }
    std::vector<std::size_t> offsets(limitedElementCount(sizes, sizeof(std::size_t)));
    forEachStrided(sizes, strides, 0, [&](std::size_t i, std::int64_t offset) { offsets[i] = static_cast<std::size_t>(offset); });
    return offsets;
}

Tensor asFloats(const Tensor& tensor) {
    return isFloating(tensor.dtype()) ? tensor : tensor.converted(DType::float32);
}

// Going through floats() or ints() widens compactly kept elements first, which is what makes the
// fixed element width hold.
const char* elementBytes(const Tensor& tensor) {
    return isFloating(tensor.dtype()) ? reinterpret_cast<const char*>(tensor.floats())
                                      : reinterpret_cast<const char*>(tensor.ints());
}

char* mutableElementBytes(Tensor& tensor) {
    return isFloating(tensor.dtype()) ? reinterpret_cast<char*>(tensor.mutableFloats())
                                      : reinterpret_cast<char*>(tensor.mutableInts());
}

DType floatingResultType(const OpInputs& op, std::size_t output) {
    const DType declared = op.outputType(output);
    return isFloating(declared) ? declared : DType::float32;
}

std::int32_t int32Result(const OpInputs& op, std::int64_t value) {
    // The comparison is made in 64 bits, before narrowing, so 2147483648 fails instead of
    // wrapping.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        op.fail("the result " + std::to_string(value) + " does not fit int32.");
    return static_cast<std::int32_t>(value);
}

std::string typeList(TypeSet types) {
    std::string text;
    for (std::size_t k = 0; k < types.size(); ++k)
        text += (k == 0 ? "" : k + 1 == types.size() ? " or " : ", ") + dtypeName(types[k]);
    return text;
}

void requireType(const OpInputs& op, const std::string& name, DType type, TypeSet allowed) {
    for (auto candidate : allowed)
        if (candidate == type) return;
    op.fail(name + " is " + dtypeName(type) + "; it must be " + typeList(allowed) + ".");
}

std::size_t resolvedIndex(const OpInputs& op, std::int64_t index, std::int64_t extent, bool countFromEnd) {
    // With extent 5, -1 becomes 4 and -6 becomes -1, which fails. Without countFromEnd, any
    // negative index fails.
    const std::int64_t position = countFromEnd && index < 0 ? index + extent : index;
    if (position < 0 || position >= extent)
        op.fail("index " + std::to_string(index) + " is outside an axis of " + std::to_string(extent) + ".");
    return static_cast<std::size_t>(position);
}

std::vector<std::int64_t> denseStridesOf(const Shape& shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    // Unlike broadcastStrides, an axis of length 1 keeps its real stride: {2, 1, 4} gives {4, 4,
    // 1}.
    for (std::size_t k = shape.size(); k-- > 1;) strides[k - 1] = strides[k] * shape[k];
    return strides;
}

PermutedAxes permutedAxes(const OpInputs& op, const Shape& shape, const std::vector<std::int64_t>& perm) {
    if (perm.size() != shape.size()) op.fail("perm must name each of the " + std::to_string(shape.size()) + " axes.");
    const auto strides = denseStridesOf(shape);
    std::vector<bool> seen(shape.size(), false);
    Shape permuted;
    std::vector<std::int64_t> permutedStrides;
    for (auto axis : perm) {
        const auto k = normalizedAxis(op, axis, shape.size());
        // Checked after normalizing, so 2 and -1 count as the same axis at rank 3. Together with
        // the length check, this proves that each axis is named once.
        if (seen[k]) op.fail("perm names an axis twice.");
        seen[k] = true;
        permuted.push_back(shape[k]);
        permutedStrides.push_back(strides[k]);
    }
    return {permuted, permutedStrides};
}

Tensor transposedCopy(const OpInputs& op, const Tensor& x, const std::vector<std::int64_t>& perm) {
    const PermutedAxes axes = permutedAxes(op, x.shape(), perm);
    // For shape {2, 3} and perm {1, 0}, the copy gets shape {3, 2} and strides {1, 3}, so result
    // element (2, 1) reads x's element 2 + 3 = 5.
    return stridedCopy(x, axes.shape, axes.strides, 0);
}

Tensor stridedCopy(const Tensor& x, const Shape& shape, const std::vector<std::int64_t>& strides, std::int64_t base) {
    Tensor result = Tensor::uninitialized(x.dtype(), shape);
    // This must fill every element, since the result starts unset. It also has to come before the
    // rounded mark, which asking for writable floats takes back.
    copyStrided(elementBytes(x), mutableElementBytes(result), shape, strides, base);
    // Moved half-precision values are rounded already: no second pass over them.
    if (x.dtype() == DType::float16) result.markRoundedToHalf();
    return result;
}

}  // namespace coreml::mlprogram

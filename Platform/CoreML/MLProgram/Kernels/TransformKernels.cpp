// Rearranging a tensor's elements without computing on them: reverse (along some axes),
// reverse_sequence (a prefix of each sequence reversed), sliding_windows, crop (of the last two
// axes) and flatten2d. Elements of every type move as they are stored.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cstring>

namespace coreml::mlprogram {
namespace {

// x read backwards along `axes` (all axes when not given). An axis named twice is reversed
// twice, as flipping twice does.
std::vector<Tensor> reverse(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    std::vector<bool> reversed(x.rank(), !op.has("axes"));
    if (op.has("axes"))
        for (auto axis : op.integers("axes")) {
            const std::size_t position = normalizedAxis(op, axis, x.rank());
            reversed[position] = !reversed[position];
        }
    auto strides = denseStridesOf(x.shape());
    std::int64_t base = 0;
    for (std::size_t k = 0; k < x.rank(); ++k)
        if (reversed[k] && x.shape()[k] > 0) {
            base += (x.shape()[k] - 1) * strides[k];
            strides[k] = -strides[k];
        }
    return {stridedCopy(x, x.shape(), strides, base)};
}

// Along seq_axis, the first lengths[b] elements of each slice b along batch_axis in reverse
// order; the rest as they are.
std::vector<Tensor> reverseSequence(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& lengths = op.tensor("lengths");
    const std::size_t seqAxis = normalizedAxis(op, op.integer("seq_axis", 0), x.rank());
    const std::size_t batchAxis = normalizedAxis(op, op.integer("batch_axis", 0), x.rank());
    if (seqAxis == batchAxis) op.fail("seq_axis and batch_axis are both axis " + std::to_string(seqAxis) + ".");
    if (isFloating(lengths.dtype())) op.fail("lengths must be integers, not " + dtypeName(lengths.dtype()) + ".");
    const std::int64_t batches = x.shape()[batchAxis], steps = x.shape()[seqAxis];
    if (lengths.rank() != 1 || lengths.shape()[0] != batches)
        op.fail("lengths " + shapeText(lengths.shape()) + " must hold one length per slice along axis " +
                std::to_string(batchAxis) + " of x " + shapeText(x.shape()) + ".");
    for (std::int64_t b = 0; b < batches; ++b) {
        const std::int32_t length = lengths.ints()[b];
        if (length < 0 || length > steps)
            op.fail("length " + std::to_string(length) + " is outside [0, " + std::to_string(steps) + "].");
    }
    const auto strides = denseStridesOf(x.shape());
    const std::int64_t seqStride = strides[seqAxis], batchStride = strides[batchAxis];
    Tensor result = Tensor::zeros(x.dtype(), x.shape());
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(result);
    for (std::size_t i = 0; i < x.count(); ++i) {
        const auto at = static_cast<std::int64_t>(i);
        const std::int64_t step = at / seqStride % steps, length = lengths.ints()[at / batchStride % batches];
        const std::int64_t source = step < length ? at + (length - 1 - 2 * step) * seqStride : at;
        std::memcpy(to + i * kStoredElementBytes, from + static_cast<std::size_t>(source) * kStoredElementBytes, kStoredElementBytes);
    }
    return {result};
}

// Windows of `size` elements along axis, one every `stride`: axis becomes the windows followed
// by a new axis of their elements.
std::vector<Tensor> slidingWindows(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis"), x.rank());
    const std::int64_t size = op.integer("size"), stride = op.integer("stride", 1);
    const std::int64_t extent = x.shape()[axis];
    if (size < 1 || size > extent)
        op.fail("size " + std::to_string(size) + " is outside [1, " + std::to_string(extent) + "], the extent of axis " +
                std::to_string(axis) + ".");
    if (stride < 1) op.fail("stride " + std::to_string(stride) + " is not positive.");
    const auto dense = denseStridesOf(x.shape());
    Shape shape = x.shape();
    std::vector<std::int64_t> strides = dense;
    shape[axis] = (extent - size) / stride + 1;
    strides[axis] = stride * dense[axis];
    shape.insert(shape.begin() + static_cast<std::ptrdiff_t>(axis) + 1, size);
    strides.insert(strides.begin() + static_cast<std::ptrdiff_t>(axis) + 1, dense[axis]);
    return {stridedCopy(x, shape, strides, 0)};
}

// x without crop_height[0] rows at the top and crop_height[1] at the bottom of its second last
// axis, and likewise crop_width of its last.
std::vector<Tensor> crop(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    if (x.rank() < 3) op.fail("x must have rank 3 or more, not " + shapeText(x.shape()) + ".");
    if (!isFloating(x.dtype())) op.fail("crops fp16 and fp32 values, not " + dtypeName(x.dtype()) + ".");
    const auto dense = denseStridesOf(x.shape());
    Shape shape = x.shape();
    std::int64_t base = 0;
    for (const auto& [name, axis] : {std::pair{"crop_height", x.rank() - 2}, std::pair{"crop_width", x.rank() - 1}}) {
        const auto amounts = op.integers(name);
        if (amounts.size() != 2) op.fail(std::string(name) + " needs 2 values, not " + std::to_string(amounts.size()) + ".");
        if (amounts[0] < 0 || amounts[1] < 0 || amounts[0] + amounts[1] > shape[axis])
            op.fail(std::string(name) + " [" + std::to_string(amounts[0]) + ", " + std::to_string(amounts[1]) +
                    "] does not fit axis " + std::to_string(axis) + " of " + shapeText(x.shape()) + ".");
        shape[axis] -= amounts[0] + amounts[1];
        if (shape[axis] > 0) base += amounts[0] * dense[axis];
    }
    return {stridedCopy(x, shape, dense, base)};
}

// x as a matrix: the axes before axis make its rows, the rest its columns.
std::vector<Tensor> flatten2d(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto rank = static_cast<std::int64_t>(x.rank());
    const std::int64_t axis = op.integer("axis", 1);
    if (axis < -rank || axis > rank)
        op.fail("axis " + std::to_string(axis) + " is outside [" + std::to_string(-rank) + ", " + std::to_string(rank) + "].");
    const auto split = x.shape().begin() + (axis < 0 ? axis + rank : axis);
    const auto rows = checkedElementCount(std::span(x.shape().begin(), split));
    const auto columns = checkedElementCount(std::span(split, x.shape().end()));
    if (!rows || !columns) op.fail("the flattened shape of " + shapeText(x.shape()) + " is too large.");
    return {x.reshaped({static_cast<std::int64_t>(*rows), static_cast<std::int64_t>(*columns)})};
}

}  // namespace

void addTransformKernels(KernelTable& table) {
    table["reverse"] = reverse;
    table["reverse_sequence"] = reverseSequence;
    table["sliding_windows"] = slidingWindows;
    table["crop"] = crop;
    table["flatten2d"] = flatten2d;
}

}  // namespace coreml::mlprogram

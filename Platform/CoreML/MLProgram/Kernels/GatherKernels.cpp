// Reading x at positions other tensors hold: gather (slices along one axis), gather_along_axis
// (one element per index) and gather_nd (slices at index tuples).
//
// With validate_indices (false by default) every index must lie in [0, extent); without it a
// negative index counts back from the end, as in the earlier operation sets. An index outside
// either range fails the operation: nothing is ever read past x.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cstring>

namespace coreml::mlprogram {
namespace {

const Tensor& indicesOf(const OpInputs& op) {
    const Tensor& indices = op.tensor("indices");
    if (isFloating(indices.dtype())) op.fail("indices must be integers, not " + dtypeName(indices.dtype()) + ".");
    return indices;
}

bool countsFromEnd(const OpInputs& op) { return !op.flag("validate_indices", false); }

std::size_t productOf(const Shape& shape, std::size_t from, std::size_t to) {
    std::size_t product = 1;
    for (std::size_t k = from; k < to; ++k) product *= static_cast<std::size_t>(shape[k]);
    return product;
}

// The first batch_dims axes of x and indices pair up: each batch gathers from its own part of x.
std::size_t batchDimensions(const OpInputs& op, const Tensor& x, const Tensor& indices, std::size_t most) {
    const std::int64_t batchDims = op.integer("batch_dims", 0);
    if (batchDims < 0 || static_cast<std::size_t>(batchDims) > most)
        op.fail("batch_dims " + std::to_string(batchDims) + " is outside [0, " + std::to_string(most) + "].");
    const auto count = static_cast<std::size_t>(batchDims);
    for (std::size_t k = 0; k < count; ++k)
        if (indices.shape()[k] != x.shape()[k])
            op.fail("the batch dimensions of x " + shapeText(x.shape()) + " and indices " + shapeText(indices.shape()) + " differ.");
    return count;
}

// output[x.shape[:axis], indices.shape[batch_dims:], x.shape[axis + 1:]].
std::vector<Tensor> gather(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& indices = indicesOf(op);
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), x.rank());
    const bool fromEnd = countsFromEnd(op);
    const std::size_t batch = batchDimensions(op, x, indices, std::min(axis, indices.rank()));
    const AxisSplit split = splitAt(x.shape(), axis);
    const std::size_t batches = productOf(x.shape(), 0, batch), between = split.outer / std::max<std::size_t>(batches, 1);
    const std::size_t picks = productOf(indices.shape(), batch, indices.rank());
    Shape shape(x.shape().begin(), x.shape().begin() + static_cast<std::ptrdiff_t>(axis));
    shape.insert(shape.end(), indices.shape().begin() + static_cast<std::ptrdiff_t>(batch), indices.shape().end());
    shape.insert(shape.end(), x.shape().begin() + static_cast<std::ptrdiff_t>(axis) + 1, x.shape().end());
    Tensor result = Tensor::uninitialized(x.dtype(), shape);
    // A weight kept at a byte an element (an embedding table) widens only the slices picked, so
    // a token's row is read where it lies and the table is never widened whole.
    const QuantizedRows* quantized = x.quantizedRows();
    const PalettizedRows* palettized = x.palettizedRows();
    const char* from = quantized || palettized ? nullptr : elementBytes(x);
    char* to = mutableElementBytes(result);
    const std::size_t block = split.inner * kStoredElementBytes;
    const auto extent = static_cast<std::int64_t>(split.extent);
    for (std::size_t b = 0; b < batches; ++b)
        for (std::size_t p = 0; p < picks; ++p) {
            const std::size_t index = resolvedIndex(op, indices.ints()[b * picks + p], extent, fromEnd);
            for (std::size_t m = 0; m < between; ++m) {
                const std::size_t o = b * between + m, source = (o * split.extent + index) * split.inner;
                char* out = to + (o * picks + p) * block;
                if (quantized)
                    quantized->widen(source, split.inner, reinterpret_cast<float*>(out));
                else if (palettized)
                    palettized->widen(source, split.inner, reinterpret_cast<float*>(out));
                else
                    std::memcpy(out, from + source * kStoredElementBytes, block);
            }
        }
    // Widened values are as the type holds them (rounded to half precision for a float16 one).
    if ((quantized || palettized) && x.dtype() == DType::float16) result.markRoundedToHalf();
    return {result};
}

// output[..., i, ...] = x[..., indices[..., i, ...], ...] along axis; output has indices' shape.
std::vector<Tensor> gatherAlongAxis(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& indices = indicesOf(op);
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), x.rank());
    const bool fromEnd = countsFromEnd(op);
    bool fits = indices.rank() == x.rank();
    for (std::size_t k = 0; fits && k < x.rank(); ++k) fits = k == axis || indices.shape()[k] == x.shape()[k];
    if (!fits)
        op.fail("indices " + shapeText(indices.shape()) + " must have the shape of x " + shapeText(x.shape()) +
                " but along axis " + std::to_string(axis) + ".");
    const AxisSplit in = splitAt(x.shape(), axis), out = splitAt(indices.shape(), axis);
    Tensor result = Tensor::uninitialized(x.dtype(), indices.shape());
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(result);
    const auto extent = static_cast<std::int64_t>(in.extent);
    for (std::size_t o = 0; o < out.outer; ++o)
        for (std::size_t e = 0; e < out.extent; ++e)
            for (std::size_t i = 0; i < out.inner; ++i) {
                const std::size_t at = (o * out.extent + e) * out.inner + i;
                const std::size_t index = resolvedIndex(op, indices.ints()[at], extent, fromEnd);
                std::memcpy(to + at * kStoredElementBytes, from + ((o * in.extent + index) * in.inner + i) * kStoredElementBytes, kStoredElementBytes);
            }
    return {result};
}

// The last axis of indices holds tuples that index the axes of x after the batch ones; each
// picks the slice of x they lead to. output[indices.shape[:-1], x.shape[batch_dims + depth:]].
std::vector<Tensor> gatherNd(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& indices = indicesOf(op);
    const bool fromEnd = countsFromEnd(op);
    if (indices.rank() == 0) op.fail("indices must have at least one axis.");
    const std::size_t batch = batchDimensions(op, x, indices, std::min(indices.rank() - 1, x.rank()));
    const auto depth = static_cast<std::size_t>(indices.shape().back());
    if (batch + depth > x.rank())
        op.fail("index tuples of " + std::to_string(depth) + " after " + std::to_string(batch) +
                " batch dimensions do not fit x of rank " + std::to_string(x.rank()) + ".");
    Shape shape(indices.shape().begin(), indices.shape().end() - 1);
    shape.insert(shape.end(), x.shape().begin() + static_cast<std::ptrdiff_t>(batch + depth), x.shape().end());
    Tensor result = Tensor::uninitialized(x.dtype(), shape);
    const auto strides = denseStridesOf(x.shape());
    const std::size_t batches = productOf(x.shape(), 0, batch), perBatch = productOf(x.shape(), batch, x.rank());
    const std::size_t tuples = productOf(indices.shape(), batch, indices.rank() - 1);
    const std::size_t block = productOf(x.shape(), batch + depth, x.rank()) * kStoredElementBytes;
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(result);
    for (std::size_t b = 0; b < batches; ++b)
        for (std::size_t t = 0; t < tuples; ++t) {
            const std::int32_t* tuple = indices.ints() + (b * tuples + t) * depth;
            std::size_t offset = b * perBatch;
            for (std::size_t j = 0; j < depth; ++j)
                offset += resolvedIndex(op, tuple[j], x.shape()[batch + j], fromEnd) * static_cast<std::size_t>(strides[batch + j]);
            std::memcpy(to + (b * tuples + t) * block, from + offset * kStoredElementBytes, block);
        }
    return {result};
}

}  // namespace

void addGatherKernels(KernelTable& table) {
    table["gather"] = gather;
    table["gather_along_axis"] = gatherAlongAxis;
    table["gather_nd"] = gatherNd;
}

}  // namespace coreml::mlprogram

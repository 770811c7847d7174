// gather, select, cast and clip.
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>
#include <cstring>

namespace coreml::mlprogram {
namespace {

// The result has x's shape with the axis replaced by the whole shape of indices: x [2, 5, 3]
// gathered on axis 1 by indices [4, 6] gives [2, 4, 6, 3].
std::vector<Tensor> gather(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Tensor& indices = op.tensor("indices");
    if (isFloating(indices.dtype())) op.fail("indices must be integers.");
    if (op.integer("batch_dims", 0) != 0) op.fail("batch_dims other than 0 are not supported.");
    const auto axis = normalizedAxis(op, op.integer("axis", 0), x.rank());
    const AxisSplit split = splitAt(x.shape(), axis);
    Shape shape(x.shape().begin(), x.shape().begin() + static_cast<std::ptrdiff_t>(axis));
    shape.insert(shape.end(), indices.shape().begin(), indices.shape().end());
    shape.insert(shape.end(), x.shape().begin() + static_cast<std::ptrdiff_t>(axis) + 1, x.shape().end());
    Tensor result = Tensor::zeros(x.dtype(), shape);
    const bool floating = isFloating(x.dtype());
    const char* from = floating ? reinterpret_cast<const char*>(x.floats()) : reinterpret_cast<const char*>(x.ints());
    char* to = floating ? reinterpret_cast<char*>(result.mutableFloats()) : reinterpret_cast<char*>(result.mutableInts());
    // A block is everything below the axis for one index, in bytes. Floats and ints both take 4
    // bytes here, so one copy loop serves either type.
    const std::size_t picks = indices.count(), block = split.inner * 4;
    const auto extent = static_cast<std::int64_t>(split.extent);
    for (std::size_t p = 0; p < picks; ++p) {
        std::int64_t index = indices.ints()[p];
        // A negative index counts from the end: on an axis of 5, -1 becomes 4, while -6 becomes -1
        // and is refused below.
        if (index < 0) index += extent;
        if (index < 0 || index >= extent)
            op.fail("index " + std::to_string(indices.ints()[p]) + " is outside an axis of " + std::to_string(extent) + ".");
        // Each outer step spans `picks` blocks in the result but split.extent blocks in x. With 2
        // picks on an axis of 5, index 4 at p = 0 and o = 1 copies block 9 to block 2.
        for (std::size_t o = 0; o < split.outer; ++o)
            std::memcpy(to + (o * picks + p) * block, from + (o * split.extent + static_cast<std::size_t>(index)) * block, block);
    }
    return {result};
}

// For every element of `to`, the index of the element of `from` broadcast onto it.
std::vector<std::size_t> broadcastIndices(const Shape& from, const Shape& to) {
    std::vector<std::size_t> indices(limitedElementCount(to, sizeof(std::size_t)));
    // The walk takes two operands, so `from` is passed for both and the second index is ignored.
    forEachBroadcast(to, from, from, [&](std::size_t o, std::size_t i, std::size_t) { indices[o] = i; });
    return indices;
}

std::vector<Tensor> select(const OpInputs& op) {
    const Tensor& condition = op.tensor("cond");
    const Tensor& a = op.tensor("a");
    const Tensor& b = op.tensor("b");
    // broadcastShapes joins two shapes at a time, so three operands take two nested calls.
    const Shape shape = broadcastShapes(op, broadcastShapes(op, condition.shape(), a.shape()), b.shape());
    const auto ic = broadcastIndices(condition.shape(), shape), ia = broadcastIndices(a.shape(), shape),
               ib = broadcastIndices(b.shape(), shape);
    Tensor numbers = Tensor::zeros(DType::float32, shape);
    float* out = numbers.mutableFloats();
    // The three index lists were built for the same shape, so any of their sizes is the element
    // count of the result.
    for (std::size_t o = 0; o < ic.size(); ++o)
        out[o] = static_cast<float>(condition.number(ic[o]) != 0 ? a.number(ia[o]) : b.number(ib[o]));
    return {numbers.converted(op.outputType(0))};
}

std::vector<Tensor> cast(const OpInputs& op) {
    const auto name = op.text("dtype");
    // The name may match no type, so the check below tests for that before it reads the type.
    const auto type = dtypeNamed(name);
    // Packed widths exist only in compressed weights; fp64 is never computed with.
    if (!type || *type == DType::float64 || packedBits(*type) < 8) op.fail("cannot cast to \"" + name + "\".");
    return {op.tensor("x").converted(*type)};
}

std::vector<Tensor> clip(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const double low = op.real("alpha"), high = op.real("beta");
    if (low > high) op.fail("alpha is above beta.");
    Tensor result = Tensor::zeros(op.outputType(0), x.shape());
    // With low not above high, raising first and lowering second gives the same as the reverse:
    // for -1 and 2, -5 becomes -1 and 7 becomes 2.
    for (std::size_t i = 0; i < x.count(); ++i)
        result.mutableFloats()[i] = static_cast<float>(std::fmin(std::fmax(double(x.floats()[i]), low), high));
    return {result};
}

}  // namespace

void addSelectionKernels(KernelTable& table) {
    table["gather"] = gather;
    table["select"] = select;
    table["cast"] = cast;
    table["clip"] = clip;
}

}  // namespace coreml::mlprogram

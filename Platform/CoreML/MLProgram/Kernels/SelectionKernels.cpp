// select, band_part, cast and clip.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace coreml::mlprogram {
namespace {

// For every element of `to`, the index of the element of `from` broadcast onto it.
std::vector<std::size_t> broadcastIndices(const Shape& from, const Shape& to) {
    std::vector<std::size_t> indices(limitedElementCount(to, sizeof(std::size_t)));
    forEachBroadcast(to, from, from, [&](std::size_t o, std::size_t i, std::size_t) { indices[o] = i; });
    return indices;
}

std::vector<Tensor> select(const OpInputs& op) {
    const Tensor& condition = op.tensor("cond");
    const Tensor& a = op.tensor("a");
    const Tensor& b = op.tensor("b");
    const Shape shape = broadcastShapes(op, broadcastShapes(op, condition.shape(), a.shape()), b.shape());
    if (condition.dtype() == DType::boolean && isFloating(a.dtype()) && isFloating(b.dtype()) && condition.shape() == shape &&
        a.shape() == shape && b.shape() == shape) {
        // Nothing broadcast (a vocoder's phase, chosen between two of its own branches): element
        // by element straight from the storage, without an index list an operand.
        const Tensor floatsA = asFloats(a), floatsB = asFloats(b);
        const std::int32_t* conditions = condition.ints();
        const float *fromA = floatsA.floats(), *fromB = floatsB.floats();
        Tensor numbers = Tensor::uninitialized(DType::float32, shape);
        float* out = numbers.mutableFloats();
        parallelFor(numbers.count(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
            for (std::size_t o = begin; o < end; ++o) out[o] = conditions[o] != 0 ? fromA[o] : fromB[o];
        });
        return {numbers.converted(op.outputType(0))};
    }
    const auto ic = broadcastIndices(condition.shape(), shape), ia = broadcastIndices(a.shape(), shape),
               ib = broadcastIndices(b.shape(), shape);
    auto chosen = [&](std::size_t o) { return condition.number(ic[o]) != 0 ? a.number(ia[o]) : b.number(ib[o]); };
    // Each element on its own, on all cores.
    const auto choose = [&](auto* out) {
        parallelFor(ic.size(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
            for (std::size_t o = begin; o < end; ++o) out[o] = static_cast<std::remove_reference_t<decltype(*out)>>(chosen(o));
        });
    };
    if (!isFloating(a.dtype()) && !isFloating(b.dtype()) && !isFloating(op.outputType(0))) {
        // Integers are chosen exactly, not through float.
        Tensor integers = Tensor::uninitialized(op.outputType(0), shape);
        choose(integers.mutableInts());
        return {integers};
    }
    Tensor numbers = Tensor::uninitialized(DType::float32, shape);
    choose(numbers.mutableFloats());
    return {numbers.converted(op.outputType(0))};
}

// x with the elements of each innermost matrix outside a band around its diagonal set to 0: below
// it, those more than `lower` rows down, above it those more than `upper` columns right (a
// negative bound keeps the whole triangle).
std::vector<Tensor> bandPart(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::int64_t lower = op.integer("lower", -1), upper = op.integer("upper", -1);
    if (x.rank() < 2) op.fail("x of shape " + shapeText(x.shape()) + " holds no matrices.");
    const auto rows = static_cast<std::size_t>(x.shape()[x.rank() - 2]), columns = static_cast<std::size_t>(x.shape()[x.rank() - 1]);
    Tensor result = Tensor::zeros(x.dtype(), x.shape());
    if (rows == 0 || columns == 0) return {result};
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(result);
    // Row m keeps the columns n with m − lower <= n <= m + upper: one run of each row, copied whole.
    const auto width = static_cast<std::int64_t>(columns);
    for (std::size_t row = 0; row < x.count() / columns; ++row) {
        const auto m = static_cast<std::int64_t>(row % rows);
        const std::int64_t first = lower < 0 ? 0 : std::max<std::int64_t>(0, m - lower);
        const std::int64_t end = upper < 0 ? width : std::min(width, m + upper + 1);
        if (first >= end) continue;
        const std::size_t at = (row * columns + static_cast<std::size_t>(first)) * kStoredElementBytes;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(end - first) * kStoredElementBytes);
    }
    return {result};
}

std::vector<Tensor> cast(const OpInputs& op) {
    const auto name = op.text("dtype");
    const auto type = dtypeNamed(name);
    // Packed widths exist only in compressed weights; fp64 is never computed with.
    if (!type || *type == DType::float64 || packedBits(*type) < 8) op.fail("cannot cast to \"" + name + "\".");
    return {op.tensor("x").converted(*type)};
}

std::vector<Tensor> clip(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const double low = op.real("alpha"), high = op.real("beta");
    if (low > high) op.fail("alpha is above beta.");
    Tensor result = Tensor::uninitialized(floatingResultType(op), x.shape());
    for (std::size_t i = 0; i < x.count(); ++i) {
        // NaN stays NaN, as numpy's clip keeps it.
        const double value = x.floats()[i];
        result.mutableFloats()[i] = static_cast<float>(std::isnan(value) ? value : std::min(std::max(value, low), high));
    }
    return {result};
}

}  // namespace

void addSelectionKernels(KernelTable& table) {
    table["select"] = select;
    table["band_part"] = bandPart;
    table["cast"] = cast;
    table["clip"] = clip;
}

}  // namespace coreml::mlprogram

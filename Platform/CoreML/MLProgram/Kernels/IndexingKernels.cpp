// Operations between values and their positions: argsort (the order that sorts each line along
// an axis), non_zero (where x is not 0) and one_hot (positions spread into indicator vectors).
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace coreml::mlprogram {
namespace {

// Descending unless ascending; equal values keep their index order, and NaN goes last either way.
std::vector<Tensor> argsort(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
    const bool ascending = op.flag("ascending", false);
    const AxisSplit split = splitAt(x.shape(), axis);
    if (split.extent > static_cast<std::size_t>(INT32_MAX))
        op.fail("an axis of " + std::to_string(split.extent) + " has positions past int32.");
    Tensor result = Tensor::uninitialized(DType::int32, x.shape());
    std::vector<std::int32_t> order(split.extent);
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            const std::size_t base = o * split.extent * split.inner + i;
            auto at = [&](std::int32_t position) { return x.number(base + static_cast<std::size_t>(position) * split.inner); };
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                const double va = at(a), vb = at(b);
                if (std::isnan(va) || std::isnan(vb)) return !std::isnan(va) && std::isnan(vb);
                return ascending ? va < vb : va > vb;
            });
            for (std::size_t r = 0; r < split.extent; ++r) result.mutableInts()[base + r * split.inner] = order[r];
        }
    return {result};
}

// One row per element of x that is not 0 (NaN included), in row-major order: its index.
std::vector<Tensor> nonZero(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    for (auto dimension : x.shape())
        if (dimension > INT32_MAX) op.fail("an axis of " + std::to_string(dimension) + " has positions past int32.");
    std::size_t found = 0;
    for (std::size_t i = 0; i < x.count(); ++i) found += x.number(i) != 0;
    const auto rank = static_cast<std::int64_t>(x.rank());
    Tensor result = Tensor::uninitialized(DType::int32, {static_cast<std::int64_t>(found), rank});
    std::int32_t* row = result.mutableInts();
    for (std::size_t i = 0; i < x.count(); ++i) {
        if (x.number(i) == 0) continue;
        std::size_t rest = i;
        for (std::size_t k = x.rank(); k-- > 0;) {
            const auto dimension = static_cast<std::size_t>(x.shape()[k]);
            row[k] = static_cast<std::int32_t>(rest % dimension);
            rest /= dimension;
        }
        row += rank;
    }
    return {result};
}

// A new axis of one_hot_vector_size at `axis`: on_value where its position equals the index,
// off_value elsewhere. An index outside [0, size) gives a vector of off_value alone.
std::vector<Tensor> oneHot(const OpInputs& op) {
    const Tensor& indices = op.tensor("indices");
    if (isFloating(indices.dtype())) op.fail("indices must be integers, not " + dtypeName(indices.dtype()) + ".");
    const std::int64_t size = op.integer("one_hot_vector_size");
    if (size < 0) op.fail("one_hot_vector_size is " + std::to_string(size) + ".");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), indices.rank() + 1);
    const Tensor* on = op.optionalTensor("on_value");
    const Tensor* off = op.optionalTensor("off_value");
    for (const Tensor* value : {on, off})
        if (value && value->count() != 1) op.fail("on_value and off_value must be single numbers.");
    if (on && off && on->dtype() != off->dtype())
        op.fail("on_value is " + dtypeName(on->dtype()) + ", off_value " + dtypeName(off->dtype()) + ".");
    const DType type = on ? on->dtype() : off ? off->dtype() : DType::int32;
    const double onValue = on ? on->number(0) : 1, offValue = off ? off->number(0) : 0;
    Shape shape = indices.shape();
    shape.insert(shape.begin() + static_cast<std::ptrdiff_t>(axis), size);
    Tensor result = Tensor::uninitialized(isFloating(type) ? DType::float32 : type, shape);
    const bool floating = isFloating(type);
    // Integer values come from tensors of the result's type, or are the defaults 1 and 0, which
    // every integer type and bool holds.
    const auto onWhole = static_cast<std::int32_t>(onValue), offWhole = static_cast<std::int32_t>(offValue);
    const AxisSplit split = splitAt(shape, axis);
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t d = 0; d < split.extent; ++d)
            for (std::size_t i = 0; i < split.inner; ++i) {
                const std::size_t at = (o * split.extent + d) * split.inner + i;
                const bool hot = indices.ints()[o * split.inner + i] == static_cast<std::int64_t>(d);
                if (floating) result.mutableFloats()[at] = static_cast<float>(hot ? onValue : offValue);
                else result.mutableInts()[at] = hot ? onWhole : offWhole;
            }
    return {result};
}

}  // namespace

void addIndexingKernels(KernelTable& table) {
    table["argsort"] = argsort;
    table["non_zero"] = nonZero;
    table["one_hot"] = oneHot;
}

}  // namespace coreml::mlprogram

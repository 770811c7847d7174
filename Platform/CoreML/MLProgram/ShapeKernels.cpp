// Operations that move elements without computing: identity, reshape, transpose, expand_dims, squeeze,
// concat, split and slice_by_index.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cstring>

namespace coreml::mlprogram {
namespace {

// A tensor of `shape` whose element (i0, i1, ...) is x's element at base + sum(ik * strides k).
Tensor strided(const Tensor& x, const Shape& shape, const std::vector<std::int64_t>& strides, std::int64_t base) {
    // Walks the result in row-major order and keeps the matching offset into x up to date by
    // adding strides, instead of computing the sum anew for each element. Strides may be negative.
    // Callers must pass one stride per axis and a base and strides that stay within x, as offsets
    // are not checked here.
    Tensor result = Tensor::zeros(x.dtype(), shape);
    const std::size_t count = result.count();
    const std::size_t rank = shape.size();
    std::vector<std::int64_t> index(rank, 0);
    std::int64_t offset = base;
    const bool floating = isFloating(x.dtype());
    // Elements are copied as 4 raw bytes whichever type they have, so integers beyond float's
    // precision arrive unchanged.
    const auto* from = floating ? static_cast<const void*>(x.floats()) : static_cast<const void*>(x.ints());
    auto* to = floating ? static_cast<void*>(result.mutableFloats()) : static_cast<void*>(result.mutableInts());
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(static_cast<char*>(to) + 4 * i, static_cast<const char*>(from) + 4 * offset, 4);
        // Counts up like an odometer, last axis first. For shape [2, 3] with strides [3, 1], after
        // element (0, 2) the last axis goes back from offset 3 to 0 and the first one adds 3, so
        // (1, 0) reads offset 3.
        for (std::size_t k = rank; k-- > 0;) {
            offset += strides[k];
            if (++index[k] < shape[k]) break;
            offset -= strides[k] * shape[k];
            index[k] = 0;
        }
    }
    return result;
}

std::vector<std::int64_t> denseStridesOf(const Shape& shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    // Each stride is the number of elements below its axis: [2, 3, 4] gives [12, 4, 1]. The bound
    // of 1 also keeps a shape without axes from being indexed.
    for (std::size_t k = shape.size(); k-- > 1;) strides[k - 1] = strides[k] * shape[k];
    return strides;
}

std::vector<Tensor> reshape(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    Shape shape = op.integers("shape");
    // Product of the dimensions that are given; the -1 is left out so that it can be worked out
    // from the rest.
    std::int64_t known = 1;
    std::ptrdiff_t inferred = -1;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] == -1) {
            if (inferred >= 0) op.fail("only one dimension may be -1.");
            inferred = static_cast<std::ptrdiff_t>(k);
        } else if (shape[k] < 0) {
            op.fail("the shape " + shapeText(shape) + " has a negative dimension.");
        } else if (__builtin_mul_overflow(known, shape[k], &known)) {
            op.fail("the shape " + shapeText(shape) + " is too large.");
        }
    }
    // For 24 elements and [6, -1], known is 6 and the open dimension becomes 4; [5, -1] fails, as
    // 24 is no multiple of 5.
    if (inferred >= 0) {
        // The test for 0 has to come first, since the remainder and the division after it would
        // otherwise divide by zero.
        if (known == 0 || static_cast<std::int64_t>(x.count()) % known) op.fail("cannot infer a dimension of " + shapeText(shape) + ".");
        shape[static_cast<std::size_t>(inferred)] = static_cast<std::int64_t>(x.count()) / known;
    }
    if (elementCount(shape) != x.count()) op.fail("cannot reshape " + shapeText(x.shape()) + " to " + shapeText(shape) + ".");
    return {x.reshaped(shape)};
}

// Only the shape and strides are permuted; strided then does the moving. For x [2, 3, 4] and perm
// [2, 0, 1] the shape is [4, 2, 3] and the strides are [1, 12, 4].
std::vector<Tensor> transpose(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto perm = op.integers("perm");
    if (perm.size() != x.rank()) op.fail("perm must name each of the " + std::to_string(x.rank()) + " axes.");
    const auto strides = denseStridesOf(x.shape());
    // With as many entries as axes and none named twice, perm must name every axis once.
    std::vector<bool> seen(x.rank(), false);
    Shape shape;
    std::vector<std::int64_t> permuted;
    for (auto axis : perm) {
        const auto k = normalizedAxis(op, axis, x.rank());
        if (seen[k]) op.fail("perm names an axis twice.");
        seen[k] = true;
        shape.push_back(x.shape()[k]);
        permuted.push_back(strides[k]);
    }
    return {strided(x, shape, permuted, 0)};
}

std::vector<Tensor> expandDims(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    auto axes = op.integers("axes");
    // The axes refer to positions in the result, not in x, so they are normalized against the
    // larger rank: x [3, 4] with axes [0, -1] becomes [1, 3, 4, 1].
    const std::size_t rank = x.rank() + axes.size();
    std::vector<bool> inserted(rank, false);
    for (auto axis : axes) {
        const auto k = normalizedAxis(op, axis, rank);
        if (inserted[k]) op.fail("axes names an axis twice.");
        inserted[k] = true;
    }
    Shape shape;
    std::size_t next = 0;
    // Since no axis was inserted twice, exactly x.rank() positions are left, and `next` never runs
    // past x's shape.
    for (std::size_t k = 0; k < rank; ++k) shape.push_back(inserted[k] ? 1 : x.shape()[next++]);
    return {x.reshaped(shape)};
}

std::vector<Tensor> squeeze(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    // Marking comes before removal, so the axes may be given in any order and all refer to x's own
    // numbering. Without axes, every dimension of 1 goes: [1, 3, 1] becomes [3], where axes [0]
    // would leave [3, 1].
    std::vector<bool> removed(x.rank(), false);
    if (op.has("axes")) {
        for (auto axis : op.integers("axes")) {
            const auto k = normalizedAxis(op, axis, x.rank());
            if (x.shape()[k] != 1) op.fail("axis " + std::to_string(axis) + " of " + shapeText(x.shape()) + " is not 1.");
            removed[k] = true;
        }
    } else {
        for (std::size_t k = 0; k < x.rank(); ++k) removed[k] = x.shape()[k] == 1;
    }
    Shape shape;
    for (std::size_t k = 0; k < x.rank(); ++k)
        if (!removed[k]) shape.push_back(x.shape()[k]);
    return {x.reshaped(shape)};
}

std::vector<Tensor> concat(const OpInputs& op) {
    const auto values = op.tensors("values");
    if (values.empty()) op.fail("needs at least one value.");
    if (op.flag("interleave", false)) op.fail("interleaved concatenation is not supported.");
    const Tensor& first = *values[0];
    const auto axis = normalizedAxis(op, op.integer("axis"), first.rank());
    Shape shape = first.shape();
    // The loop below adds the extent of each value, the first included, so the sum must start at
    // 0.
    shape[axis] = 0;
    for (const Tensor* value : values) {
        if (value->rank() != first.rank() || value->dtype() != first.dtype()) op.fail("values differ in rank or type.");
        for (std::size_t k = 0; k < first.rank(); ++k)
            if (k != axis && value->shape()[k] != first.shape()[k])
                op.fail("shapes " + shapeText(first.shape()) + " and " + shapeText(value->shape()) + " do not join.");
        shape[axis] += value->shape()[axis];
    }
    Tensor result = Tensor::zeros(first.dtype(), shape);
    // The checks above made all other dimensions equal, so every value has the same outer and
    // inner counts as the result and differs only in extent.
    const AxisSplit outSplit = splitAt(shape, axis);
    char* to = isFloating(first.dtype()) ? reinterpret_cast<char*>(result.mutableFloats()) : reinterpret_cast<char*>(result.mutableInts());
    std::size_t position = 0;
    for (const Tensor* value : values) {
        const AxisSplit split = splitAt(value->shape(), axis);
        const char* from = isFloating(first.dtype()) ? reinterpret_cast<const char*>(value->floats()) : reinterpret_cast<const char*>(value->ints());
        const std::size_t block = split.extent * split.inner * 4;
        // Joining [2, 1] and [2, 2] on axis 1 gives rows of 3. The second value starts at position
        // 1, so its row 1 copies 2 elements from offset 2 to offset 1 * 3 + 1 = 4.
        for (std::size_t o = 0; o < split.outer; ++o)
            std::memcpy(to + (o * outSplit.extent + position) * outSplit.inner * 4, from + o * block, block);
        position += split.extent;
    }
    return {result};
}

std::vector<Tensor> split(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto axis = normalizedAxis(op, op.integer("axis"), x.rank());
    const std::int64_t extent = x.shape()[axis];
    std::vector<std::int64_t> sizes;
    if (op.has("split_sizes")) {
        sizes = op.integers("split_sizes");
    } else {
        const std::int64_t parts = op.integer("num_splits");
        if (parts != static_cast<std::int64_t>(op.outputCount()))
            op.fail("num_splits is " + std::to_string(parts) + ", the program declares " +
                    std::to_string(op.outputCount()) + " outputs.");
        // parts is tested before the remainder is taken, so a count of 0 fails with the message
        // rather than dividing by zero.
        if (parts < 1 || extent % parts) op.fail("cannot split " + std::to_string(extent) + " into " + std::to_string(parts) + " equal parts.");
        sizes.assign(static_cast<std::size_t>(parts), extent / parts);
    }
    std::int64_t total = 0;
    for (auto size : sizes) {
        // The sum alone would not catch this: 5 and -2 add up to 3.
        if (size < 0) op.fail("split sizes must not be negative.");
        total += size;
    }
    if (total != extent || sizes.size() != op.outputCount())
        op.fail("split sizes must add up to " + std::to_string(extent) + " over the declared outputs.");
    const auto strides = denseStridesOf(x.shape());
    std::vector<Tensor> parts;
    std::int64_t begin = 0;
    for (auto size : sizes) {
        Shape shape = x.shape();
        shape[axis] = size;
        // Every part keeps x's strides and only starts further along the axis. For x [2, 3] split
        // 1 and 2 on axis 1, the second part has base 1 and reads offsets 1, 2, 4 and 5.
        parts.push_back(strided(x, shape, strides, begin * strides[axis]));
        begin += size;
    }
    return parts;
}

// Each axis is reduced to a start, a length and a stride; strided then copies them all in one
// pass, and a last reshape drops the squeezed axes.
std::vector<Tensor> sliceByIndex(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t rank = x.rank();
    auto list = [&](const char* name, std::int64_t fallback) {
        auto values = op.has(name) ? op.integers(name) : std::vector<std::int64_t>(rank, fallback);
        if (values.size() != rank) op.fail(std::string(name) + " needs one value per axis.");
        return values;
    };
    const auto begin = list("begin", 0), end = list("end", 0), stride = list("stride", 1);
    const auto beginMask = list("begin_mask", 0), endMask = list("end_mask", 0), squeezeMask = list("squeeze_mask", 0);
    const auto dense = denseStridesOf(x.shape());
    Shape shape, kept;
    std::vector<std::int64_t> strides;
    std::int64_t base = 0;
    for (std::size_t k = 0; k < rank; ++k) {
        const std::int64_t dimension = x.shape()[k], step = stride[k];
        if (step == 0) op.fail("a stride is 0.");
        // A backward walk may stop at -1, just before the first element, and must start at the
        // last one at most. On an axis of 5, index 9 becomes 5 for a positive step and 4 for a
        // negative one; -9 becomes 0 or -1.
        auto clampIndex = [&](std::int64_t index) {
            if (index < 0) index += dimension;
            const std::int64_t low = step > 0 ? 0 : -1, high = step > 0 ? dimension : dimension - 1;
            return std::min(std::max(index, low), high);
        };
        std::int64_t from = beginMask[k] ? (step > 0 ? 0 : dimension - 1) : clampIndex(begin[k]);
        std::int64_t to = endMask[k] ? (step > 0 ? dimension : -1) : clampIndex(end[k]);
        if (squeezeMask[k]) to = from + 1, from = clampIndex(begin[k]);
        // Rounds up, so a last partial step still counts: 0 to 5 by 2 gives 3 elements (0, 2, 4),
        // and 4 down to -1 by -2 also gives 3 (4, 2, 0).
        std::int64_t length = step > 0 ? (to - from + step - 1) / step : (from - to - step - 1) / -step;
        // A start beyond the end gives a negative length, which means an empty axis.
        length = std::max<std::int64_t>(length, 0);
        // Clamping alone lets a start equal to the dimension through with length 1, which would
        // read past the axis; the range test refuses it.
        if (squeezeMask[k] && (length != 1 || from < 0 || from >= dimension)) op.fail("a squeezed axis must keep one element.");
        base += (length ? from : 0) * dense[k];
        shape.push_back(length);
        // A negative step makes the stride negative, so strided walks x backwards from base.
        strides.push_back(step * dense[k]);
        // `shape` keeps squeezed axes as 1 to stay paired with the strides, while `kept` leaves
        // them out; both hold the same number of elements.
        if (!squeezeMask[k]) kept.push_back(length);
    }
    return {strided(x, shape, strides, base).reshaped(kept)};
}

}  // namespace

void addShapeKernels(KernelTable& table) {
    table["identity"] = [](const OpInputs& op) { return std::vector<Tensor>{op.tensor("x")}; };
    table["reshape"] = reshape;
    table["transpose"] = transpose;
    table["expand_dims"] = expandDims;
    table["squeeze"] = squeeze;
    table["concat"] = concat;
    table["split"] = split;
    table["slice_by_index"] = sliceByIndex;
}

}  // namespace coreml::mlprogram

// Operations that move elements without computing: identity, reshape, reshape_like, transpose,
// expand_dims, squeeze, shape, concat, stack, split and tile.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cstring>

namespace coreml::mlprogram {
namespace {

// Zeros are filled in before the -1 is solved, so copied dimensions count among the known ones.
// For x of shape [2, 3, 4] and shape [0, -1], the offset is 1, the 0 becomes x's dimension 1,
// which is 3, and the -1 becomes 24 / 3 = 8.
std::vector<Tensor> reshape(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    Shape shape = op.integers("shape");
    // A 0 copies the input's dimension at the same place counted from the right (1 where the
    // input has none); one -1 takes whatever size the others leave.
    const auto offset = static_cast<std::ptrdiff_t>(x.rank()) - static_cast<std::ptrdiff_t>(shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(k) + offset;
        // A shape longer than x makes the offset negative: for x of shape [6] and shape [0, 0] it
        // is -1, so the result is [1, 6].
        if (shape[k] == 0) shape[k] = from >= 0 ? x.shape()[static_cast<std::size_t>(from)] : 1;
    }
    // The product of every dimension but the -1, multiplied with an overflow check so that a
    // wrapped product cannot pass for x's element count.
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
    if (inferred >= 0) {
        // A copied dimension may itself be 0, so known is tested before it divides. With a known
        // product of 0 no single size would follow for the -1.
        if (known == 0 || static_cast<std::int64_t>(x.count()) % known) op.fail("cannot infer a dimension of " + shapeText(shape) + ".");
        shape[static_cast<std::size_t>(inferred)] = static_cast<std::int64_t>(x.count()) / known;
    }
    // This also covers shapes without a -1, which nothing has compared with x's element count so
    // far.
    if (elementCount(shape) != x.count()) op.fail("cannot reshape " + shapeText(x.shape()) + " to " + shapeText(shape) + ".");
    return {x.reshaped(shape)};
}

// x with the shape joined from pieces of the reference tensors' shapes: ref_tensors[i].shape
// [begins[i]:ends[i]], or [begins[i]:] where end_masks[i], the bounds taken as Python slices do.
std::vector<Tensor> reshapeLike(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto references = op.tensors("ref_tensors");
    const auto begins = op.tensors("begins"), ends = op.tensors("ends"), masks = op.tensors("end_masks");
    // One index walks all four lists in the loop below, so their lengths must agree before it
    // starts.
    if (begins.size() != references.size() || ends.size() != references.size() || masks.size() != references.size())
        op.fail("ref_tensors, begins, ends and end_masks hold " + std::to_string(references.size()) + ", " +
                std::to_string(begins.size()) + ", " + std::to_string(ends.size()) + " and " + std::to_string(masks.size()) +
                " values; they must hold as many.");
    // Checks the element count and the type but not the rank, so a tensor of shape [1] passes as
    // well as a true scalar. Booleans and int32 values are both read through ints().
    auto scalar = [&op](const Tensor* value, const char* name, DType type) {
        if (value->count() != 1 || value->dtype() != type)
            op.fail(std::string(name) + " must hold " + dtypeName(type) + " scalars, not " + dtypeName(value->dtype()) + " " +
                    shapeText(value->shape()) + ".");
        return static_cast<std::int64_t>(value->ints()[0]);
    };
    Shape shape;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const Shape& reference = references[i]->shape();
        const auto rank = static_cast<std::int64_t>(reference.size());
        // A negative bound counts from the end, and what still lies outside is clamped rather than
        // refused: with rank 4, -1 gives 3, -9 gives 0 and 7 gives 4.
        auto bound = [rank](std::int64_t at) { return std::clamp(at < 0 ? at + rank : at, std::int64_t{0}, rank); };
        const std::int64_t begin = bound(scalar(begins[i], "begins", DType::int32));
        // Where the mask is set, ends[i] is neither read nor checked.
        const std::int64_t end = scalar(masks[i], "end_masks", DType::boolean) ? rank : bound(scalar(ends[i], "ends", DType::int32));
        // A begin at or past the end adds no dimension. References [2, 3, 4] cut to [0:2] and [5,
        // 6] cut to [1:] join into [2, 3, 6].
        for (std::int64_t k = begin; k < end; ++k) shape.push_back(reference[static_cast<std::size_t>(k)]);
    }
    // Unlike in reshape, these dimensions have not been multiplied with an overflow check yet, so
    // the checked count is used, and an empty one fails like a mismatch.
    const auto count = checkedElementCount(shape);
    if (!count || *count != x.count()) op.fail("cannot reshape " + shapeText(x.shape()) + " to " + shapeText(shape) + ".");
    return {x.reshaped(shape)};
}

std::vector<Tensor> transpose(const OpInputs& op) { return {transposedCopy(op, op.tensor("x"), op.integers("perm"))}; }

std::vector<Tensor> expandDims(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    auto axes = op.integers("axes");
    // The axes are positions in the result, not in x: x of shape [3, 4] with axes [0, 3] has a
    // result rank of 4 and becomes [1, 3, 4, 1].
    const std::size_t rank = x.rank() + axes.size();
    std::vector<bool> inserted(rank, false);
    for (auto axis : axes) {
        const auto k = normalizedAxis(op, axis, rank);
        // A repeated axis would leave more unmarked places than x has dimensions, and next would
        // then run past the end of x's shape.
        if (inserted[k]) op.fail("axes names an axis twice.");
        inserted[k] = true;
    }
    Shape shape;
    std::size_t next = 0;
    for (std::size_t k = 0; k < rank; ++k) shape.push_back(inserted[k] ? 1 : x.shape()[next++]);
    return {x.reshaped(shape)};
}

std::vector<Tensor> squeeze(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    // Axes are marked first and dropped together afterwards, so each one refers to x's own
    // numbering, and neither their order nor a repeat changes the result.
    std::vector<bool> removed(x.rank(), false);
    if (op.has("axes")) {
        for (auto axis : op.integers("axes")) {
            const auto k = normalizedAxis(op, axis, x.rank());
            // Dropping an axis of another size would change the element count.
            if (x.shape()[k] != 1) op.fail("axis " + std::to_string(axis) + " of " + shapeText(x.shape()) + " is not 1.");
            removed[k] = true;
        }
    } else {
        // Without axes, every axis of size 1 goes: [1, 3, 1] becomes [3], and a shape of ones
        // alone becomes rank 0.
        for (std::size_t k = 0; k < x.rank(); ++k) removed[k] = x.shape()[k] == 1;
    }
    Shape shape;
    for (std::size_t k = 0; k < x.rank(); ++k)
        if (!removed[k]) shape.push_back(x.shape()[k]);
    return {x.reshaped(shape)};
}

std::vector<Tensor> shapeOf(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    // The result is a vector with one int32 per axis of x, so a scalar x gives an empty one.
    Tensor result = Tensor::zeros(DType::int32, {static_cast<std::int64_t>(x.rank())});
    for (std::size_t k = 0; k < x.rank(); ++k) result.mutableInts()[k] = int32Result(op, x.shape()[k]);
    return {result};
}

// The values (of one rank and type, equal but for `axis`) joined along `axis`: one after another,
// or interleaved (all of one shape), each value's first slice, then each one's second, ...
Tensor joined(const OpInputs& op, const std::vector<const Tensor*>& values, std::size_t axis, bool interleave) {
    // Callers make sure that there is at least one value and that axis lies within its rank.
    const Tensor& first = *values.front();
    Shape shape = first.shape();
    shape[axis] = 0;
    for (const Tensor* value : values) {
        // The ranks are compared before the loop below indexes both shapes with the same k.
        if (value->rank() != first.rank() || value->dtype() != first.dtype()) op.fail("values differ in rank or type.");
        for (std::size_t k = 0; k < first.rank(); ++k)
            if ((k != axis || interleave) && value->shape()[k] != first.shape()[k])
                op.fail("shapes " + shapeText(first.shape()) + " and " + shapeText(value->shape()) +
                        (interleave ? " differ, and interleaved values must be alike." : " do not join."));
        shape[axis] += value->shape()[axis];
    }
    // Left unfilled because the copies below cover every element: the values' extents add up to
    // the result's extent along axis.
    Tensor result = Tensor::uninitialized(first.dtype(), shape);
    const AxisSplit out = splitAt(shape, axis);
    char* to = mutableElementBytes(result);
    // The bytes of one step along axis. Elements are moved as raw bytes of one stored size, so the
    // copying does not depend on the type.
    const std::size_t slice = out.inner * kStoredElementBytes;
    std::size_t position = 0;
    for (std::size_t v = 0; v < values.size(); ++v) {
        const AxisSplit in = splitAt(values[v]->shape(), axis);
        const char* from = elementBytes(*values[v]);
        for (std::size_t o = 0; o < in.outer; ++o) {
            if (!interleave) {  // the value's slices lie side by side in the result as well
                // position is the sum of the extents of the values before this one. Joining [2, 2]
                // and [2, 1] along axis 1 gives an extent of 3, and the second value's two
                // elements land at 0 * 3 + 2 = 2 and 1 * 3 + 2 = 5.
                std::memcpy(to + (o * out.extent + position) * slice, from + o * in.extent * slice, in.extent * slice);
                continue;
            }
            // Slice p of value v goes to place p * values.size() + v: two values of two slices
            // each fill places 0 and 2, then 1 and 3.
            for (std::size_t p = 0; p < in.extent; ++p)
                std::memcpy(to + (o * out.extent + p * values.size() + v) * slice, from + (o * in.extent + p) * slice, slice);
        }
        position += in.extent;
    }
    return result;
}

std::vector<Tensor> concat(const OpInputs& op) {
    const auto values = op.tensors("values");
    if (values.empty()) op.fail("needs at least one value.");
    const bool interleave = op.flag("interleave", false);
    const std::int64_t axis = op.integer("axis");
    // joined needs an axis to join along, which scalars lack.
    if (values.front()->rank() != 0)
        return {joined(op, values, normalizedAxis(op, axis, values.front()->rank()), interleave)};
    // Scalars join into a vector.
    std::vector<Tensor> vectors;
    for (const Tensor* value : values) {
        // Checked here because joined sees only the reshaped vectors: a later value of shape [1,
        // 1] would otherwise pass unnoticed.
        if (value->rank() != 0) op.fail("values differ in rank or type.");
        vectors.push_back(value->reshaped({1}));
    }
    // The pointers are taken only once vectors is complete, since a push_back may move its
    // tensors. vectors must outlive the call to joined.
    std::vector<const Tensor*> pointers;
    for (const Tensor& vector : vectors) pointers.push_back(&vector);
    return {joined(op, pointers, normalizedAxis(op, axis, 1), interleave)};
}

// The values, all of one shape, side by side along a new axis.
std::vector<Tensor> stack(const OpInputs& op) {
    const auto values = op.tensors("values");
    if (values.empty()) op.fail("needs at least one value.");
    const Shape& shape = values.front()->shape();
    // The axis is a place in the result, which has one axis more than the values, so the new one
    // may also come last.
    const std::size_t axis = normalizedAxis(op, op.integer("axis"), shape.size() + 1);
    std::vector<Tensor> widened;
    for (const Tensor* value : values) {
        if (value->shape() != shape)
            op.fail("shapes " + shapeText(shape) + " and " + shapeText(value->shape()) + " differ.");
        // Stacking becomes a plain join along an axis of size 1: two values of shape [3, 4]
        // stacked at axis 1 are each seen as [3, 1, 4] and join into [3, 2, 4].
        Shape single = shape;
        single.insert(single.begin() + static_cast<std::ptrdiff_t>(axis), 1);
        widened.push_back(value->reshaped(single));
    }
    std::vector<const Tensor*> pointers;
    for (const Tensor& value : widened) pointers.push_back(&value);
    return {joined(op, pointers, axis, false)};
}

std::vector<Tensor> split(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto axis = normalizedAxis(op, op.integer("axis"), x.rank());
    const std::int64_t extent = x.shape()[axis];
    std::vector<std::int64_t> sizes;
    if (op.has("split_sizes")) {
        sizes = op.integers("split_sizes");
        // num_splits is optional beside split_sizes, but must agree with it when given.
        if (op.has("num_splits") && op.integer("num_splits") != static_cast<std::int64_t>(sizes.size()))
            op.fail("num_splits is " + std::to_string(op.integer("num_splits")) + ", split_sizes names " +
                    std::to_string(sizes.size()) + " parts.");
    } else {
        const std::int64_t parts = op.integer("num_splits");
        if (parts != static_cast<std::int64_t>(op.outputCount()))
            op.fail("num_splits is " + std::to_string(parts) + ", the program declares " +
                    std::to_string(op.outputCount()) + " outputs.");
        // parts is tested first, so the remainder is never taken by 0.
        if (parts < 1 || extent % parts) op.fail("cannot split " + std::to_string(extent) + " into " + std::to_string(parts) + " equal parts.");
        sizes.assign(static_cast<std::size_t>(parts), extent / parts);
    }
    std::int64_t total = 0;
    for (auto size : sizes) {
        // Tested one by one, since the sum alone would let sizes such as 5 and -1 pass for an
        // extent of 4.
        if (size < 0) op.fail("split sizes must not be negative.");
        total += size;
    }
    if (total != extent || sizes.size() != op.outputCount())
        op.fail("split sizes must add up to " + std::to_string(extent) + " over the declared outputs.");
    // Parts that are each one run of x's elements at least half as long as x (a gated unit's two
    // halves along its channels) are views of them, as such slices are (SliceKernels.cpp).
    const auto strides = denseStridesOf(x.shape());
    // Only when all axes before the split one have size 1 do a part's elements lie in one run.
    const bool oneRunEach = std::all_of(x.shape().begin(), x.shape().begin() + std::ptrdiff_t(axis), [](std::int64_t e) { return e == 1; });
    // One short part sends all of them to the copy below: an extent of 6 split into 3 and 3 can
    // become views, 4 and 2 cannot.
    if (oneRunEach && std::all_of(sizes.begin(), sizes.end(), [&](std::int64_t size) { return 2 * size >= extent; })) {
        std::vector<Tensor> views;
        std::int64_t begin = 0;
        for (auto size : sizes) {
            Shape shape = x.shape();
            shape[axis] = size;
            // part may yield no view. The list then stays shorter than sizes, and the check after
            // the loop falls through to copying every part.
            if (auto view = x.part(static_cast<std::size_t>(begin * strides[axis]), shape)) views.push_back(std::move(*view));
            begin += size;
        }
        if (views.size() == sizes.size()) return views;
    }
    // Every part copied in one parallel region; moved half-precision values are rounded already.
    std::vector<Tensor> parts;
    std::vector<StridedView> views;
    // Keeps the tensors in place while views collects pointers to their elements.
    parts.reserve(sizes.size());
    std::int64_t begin = 0;
    for (auto size : sizes) {
        Shape shape = x.shape();
        shape[axis] = size;
        parts.push_back(Tensor::uninitialized(x.dtype(), shape));
        // Each part has its own shape but steps through x with x's strides. For x of shape [2, 6]
        // split into 4 and 2 along axis 1, the second part starts at offset 4 and reads elements
        // 4, 5, 10 and 11.
        views.push_back({elementBytes(x), mutableElementBytes(parts.back()), shape, strides, begin * strides[axis]});
        begin += size;
    }
    copyStridedViews(views);
    if (x.dtype() == DType::float16)
        for (Tensor& part : parts) part.markRoundedToHalf();
    return parts;
}

// x repeated reps[k] times along each axis k.
std::vector<Tensor> tile(const OpInputs& op) {
    // result holds what has been tiled so far. When every count is 1, x comes back as it is.
    Tensor result = op.tensor("x");
    const auto reps = op.integers("reps");
    if (reps.size() != result.rank()) op.fail("reps needs one count per axis of " + shapeText(result.shape()) + ".");
    for (std::size_t k = 0; k < reps.size(); ++k)
        if (reps[k] < 1) op.fail("reps must be positive, not " + std::to_string(reps[k]) + ".");
    // One axis at a time, from the last: each block of that axis and the ones after it repeats.
    for (std::size_t k = reps.size(); k-- > 0;) {
        if (reps[k] == 1) continue;
        Shape shape = result.shape();
        const auto grown = checkedProduct(static_cast<std::size_t>(shape[k]), static_cast<std::size_t>(reps[k]));
        if (!grown || *grown > static_cast<std::size_t>(INT64_MAX)) op.fail("tiling " + shapeText(shape) + " overflows.");
        shape[k] = static_cast<std::int64_t>(*grown);
        Tensor tiled = Tensor::zeros(result.dtype(), shape);
        // Split by the shape before this axis grows, so a block includes the repeats already made
        // along later axes. For x [[1, 2], [3, 4]] and reps [2, 2], axis 1 gives rows 1 2 1 2 and
        // 3 4 3 4, and axis 0 then repeats all 8 elements as one block.
        const AxisSplit split = splitAt(result.shape(), k);
        const std::size_t block = split.extent * split.inner * kStoredElementBytes;
        const char* from = elementBytes(result);
        char* to = mutableElementBytes(tiled);
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::int64_t r = 0; r < reps[k]; ++r)
                std::memcpy(to + (o * static_cast<std::size_t>(reps[k]) + static_cast<std::size_t>(r)) * block, from + o * block, block);
        // Replaced only after the copying, because from points into the old result's elements.
        result = std::move(tiled);
    }
    return {result};
}

}  // namespace

// Enters each kernel under its operation's name, replacing an entry the table already has under
// that name.
void addShapeKernels(KernelTable& table) {
    table["identity"] = [](const OpInputs& op) { return std::vector<Tensor>{op.tensor("x")}; };
    table["reshape"] = reshape;
    table["reshape_like"] = reshapeLike;
    table["transpose"] = transpose;
    table["expand_dims"] = expandDims;
    table["squeeze"] = squeeze;
    table["shape"] = shapeOf;
    table["concat"] = concat;
    table["stack"] = stack;
    table["split"] = split;
    table["tile"] = tile;
}

}  // namespace coreml::mlprogram

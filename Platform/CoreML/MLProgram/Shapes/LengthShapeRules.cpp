/*
 * Works out the output shapes of an operation when its inputs have another length than the program
 * was written with. The entry point, at the end, picks a rule by operation type; the rule reads
 * its operands through LengthArguments and compares each value's shape with its declaredShape to
 * see which axes moved. A rule answers with one shape per output, or with none when it cannot show
 * that the operation keeps its meaning at this length. The rules change no shared state, so they
 * can run in any order.
 */
#include "Platform/CoreML/MLProgram/Shapes/LengthShapeRules.hpp"

#include "Platform/CoreML/MLProgram/Shapes/SliceIndexing.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

namespace coreml::mlprogram {

// Null covers a missing name, a tuple and an argument without exactly one slot, so rules need a
// single null test. The pointer refers to an element of values_ and lasts no longer than it.
const LengthValue* LengthArguments::single(const std::string& name) const {
    auto found = arguments_.find(name);
    if (found == arguments_.end() || found->second.isTuple || found->second.slots.size() != 1) return nullptr;
    return &values_[found->second.slots[0]];
}

// A missing argument gives an empty list, which joinedLinearRule and concatRule refuse. An
// argument that is not a tuple comes back as a list of its slots.
std::vector<const LengthValue*> LengthArguments::tuple(const std::string& name) const {
    std::vector<const LengthValue*> items;
    auto found = arguments_.find(name);
    if (found != arguments_.end())
        for (auto slot : found->second.slots) items.push_back(&values_[slot]);
    return items;
}

// Gives none for floating contents and for a value without contents, so a rule gets numbers only
// where they are known now.
std::optional<std::vector<std::int64_t>> LengthArguments::integers(const std::string& name) const {
    const LengthValue* value = single(name);
    if (!value || value->contents.empty() || isFloating(value->contents.dtype())) return std::nullopt;
    std::vector<std::int64_t> numbers(value->contents.count());
    for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = std::int64_t(value->contents.number(k));
    return numbers;
}

std::vector<std::string> LengthArguments::names() const {
    std::vector<std::string> names;
    for (const auto& [name, slots] : arguments_) names.push_back(name);
    return names;
}

// A rule names in `except` the operands whose movement it handles itself, and any other moving
// argument makes it give up. linearRule, for example, excepts only "x", so a weight that varies is
// refused.
bool LengthArguments::othersVary(std::initializer_list<const char*> except) const {
    for (const auto& [name, slots] : arguments_) {
        if (std::find(except.begin(), except.end(), name) != except.end()) continue;
        // One moving item is enough to make a whole tuple count as moving.
        for (auto slot : slots.slots)
            if (values_[slot].varies) return true;
    }
    return false;
}

namespace {

using Shapes = std::optional<std::vector<Shape>>;

// The product of shape[from, to), or none when it does not fit 64 bits (a shape no tensor has).
std::optional<std::int64_t> lengthProduct(const Shape& shape, std::size_t from, std::size_t to) {
    // An empty range gives 1, which reshapeRule relies on for the sizes before axis 0 and after
    // the last axis.
    std::int64_t total = 1;
    for (std::size_t k = from; k < to; ++k)
        if (__builtin_mul_overflow(total, shape[k], &total)) return std::nullopt;
    return total;
}

// Counts negative axes from the end and refuses those outside the rank: at rank 3, -1 becomes 2,
// while 3 and -4 give none.
std::optional<std::size_t> lengthAxisOf(std::int64_t axis, std::size_t rank) {
    const auto r = std::int64_t(rank);
    if (axis < -r || axis >= r) return std::nullopt;
    return std::size_t(axis < 0 ? axis + r : axis);
}

// The axes of a value whose size differs from the program's own.
std::vector<std::size_t> lengthVaryingAxes(const LengthValue& value) {
    std::vector<std::size_t> axes;
    if (value.shape.size() != value.declaredShape.size()) return {value.shape.size()};  // never a valid axis
    for (std::size_t k = 0; k < value.shape.size(); ++k)
        if (value.shape[k] != value.declaredShape[k]) axes.push_back(k);
    return axes;
}

// With a changed rank the axes cannot be paired up, so each existing axis counts as varying. An
// axis beyond the shape does not.
bool lengthVaries(const LengthValue& value, std::size_t axis) {
    return axis < value.shape.size() && (value.shape.size() != value.declaredShape.size() ||
                                         value.shape[axis] != value.declaredShape[axis]);
}

// Aligns the shapes at their last axes and reads missing leading axes as 1: {8, 1, 5} with {4, 5}
// gives {8, 4, 5}, while {3} with {4} gives none.
std::optional<Shape> lengthBroadcast(const Shape& a, const Shape& b) {
    Shape shape(std::max(a.size(), b.size()));
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const std::int64_t x = k < shape.size() - a.size() ? 1 : a[k - (shape.size() - a.size())];
        const std::int64_t y = k < shape.size() - b.size() ? 1 : b[k - (shape.size() - b.size())];
        if (x != y && x != 1 && y != 1) return std::nullopt;
        // Taking y whenever x is 1 also lets a size of zero win over one.
        shape[k] = x == 1 ? y : x;
    }
    return shape;
}

// Whether no axis along which `value` moves with the length is stretched to another size by
// broadcasting: a length of one meeting a fixed size would read as that size.
bool lengthKeepsItsLength(const LengthValue& value, const Shape& output, std::size_t from, std::size_t to) {
    // Lines the axes from `from` to `to` up with the last axes of the output, so that matmulRule
    // can test the batch axes alone. A value declared {200, 80} that now has {1, 80} is refused
    // against an output of {50, 80}, since its length would be read as 50.
    const std::size_t offset = output.size() - (to - from);
    for (std::size_t k = from; k < to; ++k)
        if (lengthVaries(value, k) && value.shape[k] != output[offset + k - from]) return false;
    return true;
}

// Wraps the shape of a single output and passes a refusal through unchanged.
Shapes lengthOne(std::optional<Shape> shape) {
    if (!shape) return std::nullopt;
    return std::vector<Shape>{*shape};
}

Shapes sameShapeRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    if (!x || a.othersVary({"x"})) return std::nullopt;
    return lengthOne(x->shape);
}

// The broadcast of the operands' shapes, none of them stretched along the length.
Shapes broadcastRule(const LengthArguments& a, const std::vector<std::string>& operands) {
    // The empty shape leaves any other unchanged in a broadcast, so the first operand needs no
    // case of its own.
    std::optional<Shape> shape = Shape{};
    for (const auto& name : operands) {
        const LengthValue* value = a.single(name);
        if (!value) return std::nullopt;
        shape = lengthBroadcast(*shape, value->shape);
        if (!shape) return std::nullopt;
    }
    // Needs a second pass, because an operand can only be checked against the final shape once all
    // of them have been merged.
    for (const auto& name : operands)
        if (!lengthKeepsItsLength(*a.single(name), *shape, 0, a.single(name)->shape.size())) return std::nullopt;
    return lengthOne(shape);
}

Shapes elementwiseRule(const LengthArguments& a, std::initializer_list<const char*> operands) {
    if (a.othersVary(operands)) return std::nullopt;
    return broadcastRule(a, std::vector<std::string>(operands.begin(), operands.end()));
}

// The weight is laid out as {output size, input size}: x of {1, 7, 16} with a weight of {32, 16}
// gives {1, 7, 32}. The axes before the last may move freely, while the last has to match the
// weight.
Shapes linearRule(const LengthArguments& a) {
    const LengthValue *x = a.single("x"), *weight = a.single("weight");
    if (!x || !weight || a.othersVary({"x"}) || x->shape.empty() || weight->shape.size() != 2 ||
        x->shape.back() != weight->shape[1])
        return std::nullopt;
    Shape shape = x->shape;
    shape.back() = weight->shape[0];
    return lengthOne(shape);
}

// Several linear operations sharing one x, with an output per weight in the tuple's order: {7, 16}
// with weights {32, 16} and {8, 16} gives {7, 32} and {7, 8}. One weight that does not fit refuses
// them all.
Shapes joinedLinearRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto weights = a.tuple("weights");
    if (!x || weights.empty() || a.othersVary({"x"}) || x->shape.empty()) return std::nullopt;
    std::vector<Shape> shapes;
    for (const LengthValue* weight : weights) {
        if (!weight || weight->shape.size() != 2 || x->shape.back() != weight->shape[1]) return std::nullopt;
        shapes.push_back(x->shape);
        shapes.back().back() = weight->shape[0];
    }
    return shapes;
}

Shapes matmulRule(const LengthArguments& a) {
    const LengthValue *x = a.single("x"), *y = a.single("y");
    const auto tx = a.integers("transpose_x"), ty = a.integers("transpose_y");
    if (!x || !y || a.othersVary({"x", "y"}) || x->shape.size() < 2 || y->shape.size() < 2) return std::nullopt;
    // A flag that is missing or has no known value counts as false.
    const bool transposeX = tx && !tx->empty() && (*tx)[0], transposeY = ty && !ty->empty() && (*ty)[0];
    const std::size_t rx = x->shape.size(), ry = y->shape.size();
    // Sizes are picked from the end, so batch axes do not disturb the positions. For x of {2, 5,
    // 3}, rows and depth are 5 and 3, or 3 and 5 when transposed.
    const std::int64_t rows = x->shape[rx - (transposeX ? 1 : 2)], depthX = x->shape[rx - (transposeX ? 2 : 1)];
    const std::int64_t depthY = y->shape[ry - (transposeY ? 1 : 2)], columns = y->shape[ry - (transposeY ? 2 : 1)];
    if (depthX != depthY) return std::nullopt;
    auto batch = lengthBroadcast(Shape(x->shape.begin(), x->shape.end() - 2), Shape(y->shape.begin(), y->shape.end() - 2));
    // Only the batch axes can be stretched: the depths were just required to be equal, and rows
    // and columns pass straight to the output.
    if (!batch || !lengthKeepsItsLength(*x, *batch, 0, rx - 2) || !lengthKeepsItsLength(*y, *batch, 0, ry - 2)) return std::nullopt;
    batch->push_back(rows);
    batch->push_back(columns);
    return lengthOne(batch);
}

Shapes transposeRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto perm = a.integers("perm");
    // The permutation has to be known as numbers, with one entry for each axis of x.
    if (!x || !perm || a.othersVary({"x"}) || perm->size() != x->shape.size()) return std::nullopt;
    Shape shape;
    for (auto axis : *perm) {
        const auto k = lengthAxisOf(axis, x->shape.size());
        if (!k) return std::nullopt;
        shape.push_back(x->shape[*k]);
    }
    return lengthOne(shape);
}

// A reshape keeps its meaning at another length when the length stays on an axis of its own: the
// sizes before it are the same, and the fixed sizes after it split those of the input's. A shape
// the program computes from its input's shape is its own.
Shapes reshapeRule(const LengthArguments& a) {
    const LengthValue *x = a.single("x"), *target = a.single("shape");
    auto shape = a.integers("shape");
    if (!x || !target || !shape || a.othersVary({"x", "shape"})) return std::nullopt;
    // Pairs the target's axes with those of x from the right. With x of rank 3 and a target of
    // rank 4 the offset is -1, so target axis 1 pairs with axis 0 of x and target axis 0 with
    // nothing.
    const auto offset = std::ptrdiff_t(x->shape.size()) - std::ptrdiff_t(shape->size());
    std::int64_t known = 1;
    std::optional<std::size_t> inferred;
    for (std::size_t k = 0; k < shape->size(); ++k) {
        auto& size = (*shape)[k];
        // A size of 0 copies the paired axis of x, or becomes 1 where there is none. This has to
        // precede the product below, which would otherwise be zero.
        if (size == 0) size = std::ptrdiff_t(k) + offset >= 0 ? x->shape[std::size_t(std::ptrdiff_t(k) + offset)] : 1;
        if (size == -1) {
            // Two sizes left open could be filled in many ways, so only one may be -1.
            if (inferred) return std::nullopt;
            inferred = k;
        } else if (size < 0) {
            return std::nullopt;
        } else if (__builtin_mul_overflow(known, size, &known)) {
            return std::nullopt;
        }
    }
    const auto count = lengthProduct(x->shape, 0, x->shape.size());
    if (!count) return std::nullopt;
    if (inferred) {
        // The zero test guards the remainder and the division after it. With 24 elements and known
        // sizes of 6 the open size becomes 4; with 5 it has no whole answer.
        if (known == 0 || *count % known) return std::nullopt;
        (*shape)[*inferred] = *count / known;
    }
    // Catches a target that spells out all its sizes but holds another number of elements. A
    // product that overflows compares as none and is refused as well.
    if (lengthProduct(*shape, 0, shape->size()) != count) return std::nullopt;
    // A target computed from shapes already speaks for the present length, so the tests for
    // constant targets below do not apply to it.
    if (target->varies) return lengthOne(*shape);
    const auto axes = lengthVaryingAxes(*x);
    if (axes.empty()) return lengthOne(*shape);
    // All sizes of a constant target except the -1 stay put, so only that one can take up the
    // change, and only from a single moving axis.
    if (axes.size() != 1 || !inferred) return std::nullopt;
    // Axis d of x is the one that moved and j is where the target takes it up. For x of {1, 200,
    // 64} and a target of {1, -1, 32}, the sizes before are 1 on both sides and 64 splits by 32,
    // so each step becomes two and the result is {1, 400, 32}. A target of {64, -1} fails, as 64
    // differs from the 1 before the length: its rows would mix steps differently at each length.
    const std::size_t d = axes[0], j = *inferred;
    const auto after = lengthProduct(x->shape, d + 1, x->shape.size()), keptAfter = lengthProduct(*shape, j + 1, shape->size());
    const auto before = lengthProduct(x->shape, 0, d);
    if (!after || !keptAfter || !before || before != lengthProduct(*shape, 0, j) || *keptAfter == 0 || *after % *keptAfter)
        return std::nullopt;
    return lengthOne(*shape);
}

Shapes convolutionRule(const LengthArguments& a) {
    const LengthValue *x = a.single("x"), *weight = a.single("weight");
    // Only the spatial axes may move. Batch and channel sizes have to be the declared ones, and
    // the weight needs the rank of x.
    if (!x || !weight || a.othersVary({"x"}) || x->shape.size() < 3 || weight->shape.size() != x->shape.size() ||
        lengthVaries(*x, 0) || lengthVaries(*x, 1))
        return std::nullopt;
    const std::size_t spatial = x->shape.size() - 2;
    const auto groups = a.integers("groups").value_or(std::vector<std::int64_t>{1});
    // Each group sees its share of the channels: 64 channels in 2 groups need a weight whose
    // second size is 32.
    if (groups.size() != 1 || groups[0] < 1 || x->shape[1] != weight->shape[1] * groups[0]) return std::nullopt;
    const auto strides = a.integers("strides").value_or(std::vector<std::int64_t>(spatial, 1));
    const auto dilations = a.integers("dilations").value_or(std::vector<std::int64_t>(spatial, 1));
    const auto pads = a.integers("pad").value_or(std::vector<std::int64_t>(2 * spatial, 0));
    const LengthValue* padType = a.single("pad_type");
    // Without a known padding text the operation is taken as "valid", without padding.
    const std::string type = padType && padType->text ? *padType->text : "valid";
    if (strides.size() != spatial || dilations.size() != spatial || pads.size() != 2 * spatial) return std::nullopt;
    Shape shape{x->shape[0], weight->shape[0]};
    for (std::size_t k = 0; k < spatial; ++k) {
        // The span is what a dilated kernel covers: size 3 with dilation 2 reaches over 5
        // positions.
        const std::int64_t in = x->shape[k + 2], span = dilations[k] * (weight->shape[k + 2] - 1) + 1, s = strides[k];
        if (s < 1) return std::nullopt;
        std::int64_t out = 0;
        // Rounds up, so 7 positions with stride 2 give 4. With a span of 3 and stride 2, 10
        // positions give 4 under "valid", and 5 under "custom" with one position of padding on
        // each side.
        if (type == "same") out = (in + s - 1) / s;
        else if (type == "valid") out = in >= span ? (in - span) / s + 1 : 0;
        else if (type == "custom") out = in + pads[2 * k] + pads[2 * k + 1] >= span ? (in + pads[2 * k] + pads[2 * k + 1] - span) / s + 1 : 0;
        else return std::nullopt;
        // An input shorter than the span comes out as 0 above and is refused here, so no empty
        // output is reported.
        if (out < 1) return std::nullopt;
        shape.push_back(out);
    }
    return lengthOne(shape);
}

Shapes layerNormRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto axes = a.integers("axes");
    if (!x || !axes || a.othersVary({"x"})) return std::nullopt;
    // Normalising over an axis that moved would take the statistics over another number of
    // elements, so only the other axes may carry the length.
    for (auto axis : *axes) {
        const auto k = lengthAxisOf(axis, x->shape.size());
        if (!k || lengthVaries(*x, *k)) return std::nullopt;
    }
    return lengthOne(x->shape);
}

// Axis 1 holds the channels, to which the per-channel arguments are tied, so it has to keep its
// declared size. Batch and later axes may move.
Shapes batchNormRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    if (!x || a.othersVary({"x"}) || x->shape.size() < 2 || lengthVaries(*x, 1)) return std::nullopt;
    return lengthOne(x->shape);
}

Shapes splitRule(const LengthArguments& a, std::size_t outputs) {
    const LengthValue* x = a.single("x");
    const auto axisArgument = a.integers("axis");
    if (!x || !axisArgument || axisArgument->size() != 1 || a.othersVary({"x"})) return std::nullopt;
    const auto axis = lengthAxisOf((*axisArgument)[0], x->shape.size());
    if (!axis) return std::nullopt;
    std::vector<std::int64_t> sizes;
    // Explicit sizes must add up to the axis, which they can do at one length only. Sizes that are
    // not known become an empty list, which does not match a nonzero number of outputs.
    if (a.has("split_sizes")) {
        if (lengthVaries(*x, *axis)) return std::nullopt;  // fixed sizes of a length that moves
        sizes = a.integers("split_sizes").value_or(std::vector<std::int64_t>{});
    } else {
        // Without explicit sizes the axis is divided evenly and may move as long as it still
        // divides: 12 into 3 outputs gives 4 each, 13 is refused.
        if (x->shape[*axis] % std::int64_t(outputs)) return std::nullopt;
        sizes.assign(outputs, x->shape[*axis] / std::int64_t(outputs));
    }
    if (sizes.size() != outputs || std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0}) != x->shape[*axis])
        return std::nullopt;
    std::vector<Shape> shapes;
    for (auto size : sizes) {
        Shape shape = x->shape;
        shape[*axis] = size;
        shapes.push_back(shape);
    }
    return shapes;
}

// The length may move on the joined axis, where sizes add up, or on another axis if all values
// moved alike: {1, 200, 64} and {1, 50, 64} on axis 1 give {1, 250, 64}. Sizes on the other axes
// have to be equal, as a size of 1 is not stretched here.
Shapes concatRule(const LengthArguments& a) {
    const auto values = a.tuple("values");
    const auto axisArgument = a.integers("axis");
    if (values.empty() || !axisArgument || axisArgument->size() != 1 || a.othersVary({"values"})) return std::nullopt;
    const auto interleave = a.integers("interleave");
    if (interleave && !interleave->empty() && (*interleave)[0]) return std::nullopt;
    const auto axis = lengthAxisOf((*axisArgument)[0], values[0]->shape.size());
    if (!axis) return std::nullopt;
    Shape shape = values[0]->shape;
    // Starts from zero because the loop adds the first value's size too.
    shape[*axis] = 0;
    for (const auto* value : values) {
        // The axis was resolved against the first value's rank, so the ranks have to agree before
        // the others are indexed with it.
        if (value->shape.size() != shape.size()) return std::nullopt;
        for (std::size_t k = 0; k < shape.size(); ++k)
            if (k != *axis && value->shape[k] != shape[k]) return std::nullopt;
        shape[*axis] += value->shape[*axis];
    }
    return lengthOne(shape);
}

Shapes padRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto amounts = a.integers("pad");
    if (!x || !amounts || a.othersVary({"x", "pad"}) || amounts->size() % 2 || amounts->size() / 2 > x->shape.size())
        return std::nullopt;
    const LengthValue* mode = a.single("mode");
    const std::string modeName = mode && mode->text ? *mode->text : "constant";
    Shape shape = x->shape;
    // The amounts are pairs of before and after for the last axes: x of {1, 80, 200} with {3, 4}
    // starts at axis 2 and gives {1, 80, 207}.
    const std::size_t first = shape.size() - amounts->size() / 2;
    for (std::size_t k = first; k < shape.size(); ++k) {
        const std::int64_t before = (*amounts)[2 * (k - first)], after = (*amounts)[2 * (k - first) + 1];
        // Reflecting or repeating takes the padding from the axis itself, which must be long enough.
        const std::int64_t most = modeName == "reflect" ? shape[k] - 1 : modeName == "replicate" ? shape[k] : before;
        // Under "constant" the limit equals `before` itself, so it never refuses. Under "reflect"
        // an axis of size 4 can give at most 3 on each side, so an input that has become too short
        // is refused.
        if (before < 0 || after < 0 || before > most || (modeName != "constant" && after > most)) return std::nullopt;
        shape[k] += before + after;
    }
    return lengthOne(shape);
}

// A slice of fixed positions keeps its meaning along the length only when it takes the whole of
// it, start to end with a step of one and nothing squeezed; along the other axes it takes what it
// takes at the program's own length. A slice whose positions the program computes from shapes
// (known here) takes what they say at every length.
Shapes sliceByIndexRule(const LengthArguments& a, const std::vector<Shape>& declared) {
    const LengthValue* x = a.single("x");
    if (!x || declared.size() != 1) return std::nullopt;
    const std::size_t rank = x->shape.size();
    // A missing argument takes the fallback on each axis. One that is given but not known as
    // integers becomes an empty list, which does not match a nonzero rank in the check below.
    auto perAxis = [&](const char* name, std::int64_t fallback) {
        return a.has(name) ? a.integers(name).value_or(std::vector<std::int64_t>{}) : std::vector<std::int64_t>(rank, fallback);
    };
    const auto begin = perAxis("begin", 0), beginMask = perAxis("begin_mask", 0), endMask = perAxis("end_mask", 0),
               stride = perAxis("stride", 1), squeeze = perAxis("squeeze_mask", 0);
    if (begin.size() != rank || beginMask.size() != rank || endMask.size() != rank || stride.size() != rank ||
        squeeze.size() != rank)
        return std::nullopt;
    // Something besides x moves, so the positions were computed for this length. The count of each
    // axis is then worked out from them afresh, and the declared output shape is not consulted.
    if (a.othersVary({"x"})) {
        const auto end = a.integers("end");
        if (!end || end->size() != rank) return std::nullopt;
        Shape shape;
        for (std::size_t k = 0; k < rank; ++k) {
            const auto axis = slicedAxis(x->shape[k], begin[k], (*end)[k], stride[k], beginMask[k], endMask[k], squeeze[k]);
            if (!axis) return std::nullopt;
            // A squeezed axis still has to slice validly, but leaves no axis in the output.
            if (!squeeze[k]) shape.push_back(axis->count);
        }
        return lengthOne(shape);
    }
    // Equal ranks let axis k of the output stand for axis k of x. A slice that squeezes an axis
    // away has another rank and stops here.
    if (declared[0].size() != rank) return std::nullopt;
    Shape shape = declared[0];
    for (std::size_t k = 0; k < rank; ++k) {
        if (!lengthVaries(*x, k)) continue;
        // The end mask is required because a written end was meant for one length; a start may be
        // masked or 0. With x declared as {1, 200, 64} and now {1, 350, 64}, a slice that takes
        // axis 1 whole and half of axis 2 goes from {1, 200, 32} to {1, 350, 32}.
        if (squeeze[k] || stride[k] != 1 || !endMask[k] || (!beginMask[k] && begin[k] != 0)) return std::nullopt;
        shape[k] = x->shape[k];
    }
    return lengthOne(shape);
}

Shapes expandDimsRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto axes = a.integers("axes");
    if (!x || !axes || a.othersVary({"x"})) return std::nullopt;
    // The axes count in the rank of the output, so that has to be known first: {5, 7} with axes 0
    // and -1 has rank 4 and gives {1, 5, 7, 1}.
    const std::size_t rank = x->shape.size() + axes->size();
    std::set<std::size_t> inserted;
    for (auto axis : *axes) {
        const auto k = lengthAxisOf(axis, rank);
        // A repeated axis would insert fewer ones than the rank counts, and the loop below would
        // then read past the end of x's shape.
        if (!k || !inserted.insert(*k).second) return std::nullopt;
    }
    Shape shape;
    for (std::size_t k = 0, from = 0; k < rank; ++k) shape.push_back(inserted.count(k) ? 1 : x->shape[from++]);
    return lengthOne(shape);
}

Shapes squeezeRule(const LengthArguments& a) {
    const LengthValue* x = a.single("x");
    const auto axes = a.integers("axes");
    if (!x || !axes || a.othersVary({"x"})) return std::nullopt;
    std::set<std::size_t> removed;
    for (auto axis : *axes) {
        const auto k = lengthAxisOf(axis, x->shape.size());
        // An axis that is 1 only at this length, declared as 200 for instance, is refused as well:
        // removing it would lose the length. Axes must be listed, as the operation is refused
        // without them.
        if (!k || x->shape[*k] != 1 || lengthVaries(*x, *k)) return std::nullopt;
        removed.insert(*k);
    }
    Shape shape;
    for (std::size_t k = 0; k < x->shape.size(); ++k)
        if (!removed.count(k)) shape.push_back(x->shape[k]);
    return lengthOne(shape);
}

// The output shape is the argument's own contents, which may themselves be computed from the
// length, so "shape" is allowed to vary. A negative size is no real size and refuses the
// operation.
Shapes fillRule(const LengthArguments& a) {
    const auto shape = a.integers("shape");
    if (!shape || a.othersVary({"shape"})) return std::nullopt;
    for (auto size : *shape)
        if (size < 0) return std::nullopt;
    return lengthOne(Shape(shape->begin(), shape->end()));
}

// Operations listed here get x's shape as their output, whatever its rank. An entry is right only
// if no axis changes size and x is the only operand that can carry the length.
const std::set<std::string>& sameShapeOperations() {
    static const std::set<std::string> names = {
        "identity", "cast", "relu", "relu6", "elu", "leaky_relu", "thresholded_relu", "clamped_relu",
        "linear_activation", "scaled_tanh", "sigmoid_hard", "sigmoid", "tanh", "silu", "softplus", "softsign",
        "gelu", "softmax", "log_softmax", "exp", "exp2", "log", "sqrt", "rsqrt", "inverse", "erf", "sin", "cos",
        "tan", "asin", "acos", "atan", "sinh", "cosh", "atanh", "floor", "ceil", "round", "abs", "sign", "square",
        "threshold", "clip", "logical_not", "band_part"};
    return names;
}

// Their operands have to be named "x" and "y", since the entry point passes exactly those names to
// the broadcast.
const std::set<std::string>& binaryOperations() {
    static const std::set<std::string> names = {
        "add", "sub", "mul", "real_div", "floor_div", "mod", "pow", "maximum", "minimum", "equal", "not_equal",
        "less", "less_equal", "greater", "greater_equal", "logical_and", "logical_or", "logical_xor"};
    return names;
}

}  // namespace

// An operation type without a rule here gives none, just like a rule that refuses, so callers
// cannot tell the two apart. `declared` holds the output shapes at the program's own length; it
// supplies the number of outputs for some types and the starting shape for slices.
std::optional<std::vector<Shape>> lengthGenericShapes(const std::string& type, const LengthArguments& arguments,
                                                      const std::vector<Shape>& declared) {
    if (sameShapeOperations().count(type)) return sameShapeRule(arguments);
    if (binaryOperations().count(type)) return elementwiseRule(arguments, {"x", "y"});
    if (type == "select") return elementwiseRule(arguments, {"cond", "a", "b"});
    // Each argument of a chain is an operand, so all names are broadcast together and none is left
    // over to check for movement.
    if (type == kElementwiseChain) return broadcastRule(arguments, arguments.names());
    if (type == kStepsOfOneOperand) {
        std::vector<Shape> shapes;
        for (std::size_t k = 0; k < declared.size(); ++k) {
            // Output k combines the shared "x" with its own "y0", "y1" and so on, so the outputs
            // may differ in shape. A single refusal refuses the whole operation.
            const auto shape = broadcastRule(arguments, {"x", "y" + std::to_string(k)});
            if (!shape || shape->size() != 1) return std::nullopt;
            shapes.push_back(shape->front());
        }
        return shapes;
    }
    if (type == "linear") return linearRule(arguments);
    if (type == kJoinedLinear) return joinedLinearRule(arguments);
    if (type == "matmul") return matmulRule(arguments);
    if (type == "transpose") return transposeRule(arguments);
    if (type == "reshape") return reshapeRule(arguments);
    if (type == "conv") return convolutionRule(arguments);
    if (type == "layer_norm") return layerNormRule(arguments);
    if (type == "batch_norm") return batchNormRule(arguments);
    if (type == "split") return splitRule(arguments, declared.size());
    if (type == "concat") return concatRule(arguments);
    if (type == "pad") return padRule(arguments);
    if (type == "slice_by_index") return sliceByIndexRule(arguments, declared);
    if (type == "expand_dims") return expandDimsRule(arguments);
    if (type == "squeeze") return squeezeRule(arguments);
    if (type == "fill") return fillRule(arguments);
    return std::nullopt;
}

}  // namespace coreml::mlprogram

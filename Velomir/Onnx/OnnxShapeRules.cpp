/*
 * Works out an ONNX node's output types from its inputs' types, without running the model.
 * onnxShapeRule looks the operator's name up in a map built from kFamilies and hands back a plain
 * function, which takes an OnnxNodeInputs and returns the outputs' element types and sizes in
 * order. The rules read sizes through type() and constant values through constantIntegers() or
 * constant(), and keep no state between calls, so the inputs' types have to be in the OnnxShapes
 * before a rule runs. A size that cannot be worked out is nullopt and travels on as unknown, while
 * a rank or setting a rule cannot do without ends in node.fail, which throws.
 */
#include "Velomir/Onnx/OnnxShapeRules.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace velomir {
// The rules' names (slice, pad, range, ...) are common words: they stay in a namespace of their own.
namespace shaperules {
namespace {

using Dim = std::optional<std::int64_t>;
using T = OnnxElementType;
using Outputs = std::vector<OnnxShape>;

// One axis of a broadcast. A size 1 gives way to the other side, even an unknown one: 1 with
// unknown is unknown. A known size other than 1 wins over an unknown one, since a valid run can
// only have 1 or that same size there.
Dim broadcastDim(const Dim& a, const Dim& b) {
    if (a == std::int64_t(1)) return b;
    if (b == std::int64_t(1)) return a;
    if (a && b && *a != *b) return std::nullopt;  // not broadcastable: left to the run to report
    return a ? a : b;
}

// Folds broadcastDim over all shapes, aligned at their last axes, as numpy does. {2, 1, 4} with
// {unknown, 4} has rank 3; the second shape starts at axis 1 and the result is {2, unknown, 4}.
OnnxDims broadcast(const std::vector<const OnnxDims*>& all) {
    std::size_t rank = 0;
    for (const auto* dims : all) rank = std::max(rank, dims->size());
    // Starting from 1, the size that gives way to any other, lets the first shape go through the
    // same step as the rest and leaves axes a shorter shape lacks to the longer ones.
    OnnxDims out(rank, std::int64_t(1));
    for (const auto* dims : all)
        for (std::size_t k = 0; k < dims->size(); ++k) {
            auto& target = out[rank - dims->size() + k];
            target = broadcastDim(target, (*dims)[k]);
        }
    return out;
}

// Turns an axis counted from the end into one counted from the front: -1 in rank 4 is 3. Accepts
// -rank to rank - 1, so in rank 0 every axis fails. Callers index with the result without a
// further check.
std::int64_t normalizedAxis(const OnnxNode& node, std::int64_t axis, std::size_t rank) {
    const auto r = std::int64_t(rank);
    if (axis < -r || axis >= r) node.fail("the axis " + std::to_string(axis) + " is outside rank " + std::to_string(rank));
    return axis < 0 ? axis + r : axis;
}

// Applies f to a known size; an unknown one stays unknown and f is not called.
Dim mapped(const Dim& dim, auto&& f) { return dim ? Dim(f(*dim)) : std::nullopt; }

// A shape given as a 1-D input: its length must be known; the sizes are known where the input is
// a constant.
OnnxDims dimsOfShapeInput(const OnnxNodeInputs& in, std::size_t k) {
    const auto& shape = in.type(k).dims;
    if (shape.size() != 1 || !shape[0]) in.node.fail("the length of its shape is unknown");
    // Sized construction leaves every entry nullopt, so a computed shape input still gives the
    // right rank with unknown sizes.
    OnnxDims dims(static_cast<std::size_t>(*shape[0]));
    if (const auto values = in.constantIntegers(k))
        for (std::size_t d = 0; d < values->size(); ++d) dims[d] = (*values)[d];
    return dims;
}

// Elementwise functions, normalizations, scatters: the output is the first input's type.
Outputs keepsFirstInput(const OnnxNodeInputs& in) { return {in.type(0)}; }

// Arithmetic: every input broadcast, in the first input's element type.
Outputs broadcastArithmetic(const OnnxNodeInputs& in) {
    std::vector<const OnnxDims*> dims;
    // The pointers refer to the shapes held behind in.type(k), not to copies, and are read before
    // the rule returns.
    for (std::size_t k = 0; k < in.node.inputs.size(); ++k) dims.push_back(&in.type(k).dims);
    return {{in.type(0).elementType, broadcast(dims)}};
}

// Comparisons and logic: two inputs broadcast, bool.
Outputs broadcastComparison(const OnnxNodeInputs& in) {
    return {{T::boolean, broadcast({&in.type(0).dims, &in.type(1).dims})}};
}

// The condition, input 0, takes part in the broadcast but not in the element type, which comes
// from the first of the two value inputs.
Outputs where(const OnnxNodeInputs& in) {
    return {{in.type(1).elementType, broadcast({&in.type(0).dims, &in.type(1).dims, &in.type(2).dims})}};
}

// The "to" attribute holds the element type's number, converted directly to the enum: 7 gives
// int64.
Outputs cast(const OnnxNodeInputs& in) { return {{OnnxElementType(in.node.integer("to", 1)), in.type(0).dims}}; }

// The output has one entry per input axis, so its length is known even when the sizes themselves
// are not.
Outputs shapeOf(const OnnxNodeInputs& in) { return {{T::int64, {std::int64_t(in.type(0).dims.size())}}}; }

// Newer opsets pass the axes as input 1, older ones as an attribute. An input that is present has
// to be a constant, or constant() fails the node; with neither form the list is empty.
std::vector<std::int64_t> squeezedAxes(const OnnxNodeInputs& in) {
    return in.has(1) ? in.constant(1) : in.node.integers("axes").value_or(std::vector<std::int64_t>{});
}

Outputs unsqueeze(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const auto axes = squeezedAxes(in);
    // Axes count in the output's rank, not the input's: {2, 3} with axes {0, -1} has rank 4, so -1
    // means axis 3 and the result is {1, 2, 3, 1}.
    const std::size_t rank = x.dims.size() + axes.size();
    std::set<std::int64_t> added;
    for (const auto axis : axes) added.insert(normalizedAxis(in.node, axis, rank));
    OnnxDims dims;
    std::size_t next = 0;
    // next moves on only where no axis was added, so the input's sizes keep their order around the
    // new ones.
    for (std::size_t k = 0; k < rank; ++k) dims.push_back(added.count(std::int64_t(k)) ? Dim(1) : x.dims[next++]);
    return {{x.elementType, dims}};
}

// Without axes, every size-1 axis goes.
Outputs squeeze(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const auto axes = squeezedAxes(in);
    std::set<std::int64_t> removed;
    // Unlike in unsqueeze, the axes count in the input's rank here.
    for (const auto axis : axes) removed.insert(normalizedAxis(in.node, axis, x.dims.size()));
    OnnxDims dims;
    for (std::size_t k = 0; k < x.dims.size(); ++k) {
        // An unknown size does not compare equal to 1, so without axes it is kept: {1, unknown, 1,
        // 4} becomes {unknown, 4}.
        const bool drop = axes.empty() ? x.dims[k] == std::int64_t(1) : removed.count(std::int64_t(k)) > 0;
        if (!drop) dims.push_back(x.dims[k]);
    }
    return {{x.elementType, dims}};
}

// Without perm, the axes reversed.
Outputs transpose(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    auto perm = in.node.integers("perm");
    if (!perm) {
        perm.emplace();
        // The test comes before the decrement, so the unsigned counter stops at 0 without wrapping
        // round; a rank-0 input gives an empty permutation.
        for (std::size_t k = x.dims.size(); k-- > 0;) perm->push_back(std::int64_t(k));
    }
    if (perm->size() != x.dims.size()) in.node.fail("the permutation does not fit the rank");
    OnnxDims dims;
    // Output axis i takes the size of input axis perm[i]: {2, 3, 4} with perm {2, 0, 1} gives {4,
    // 2, 3}.
    for (const auto axis : *perm) dims.push_back(x.dims[std::size_t(normalizedAxis(in.node, axis, x.dims.size()))]);
    return {{x.elementType, dims}};
}

// A constant target's sizes, 0 copying the input's and one -1 worked out from the input's count
// where every other size is known; a computed target's sizes unknown.
Outputs reshape(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const auto& target = in.type(1);
    if (target.dims.size() != 1 || !target.dims[0]) in.node.fail("the target shape's length is unknown");
    const auto values = in.constantIntegers(1);
    // A computed target still fixes the output's rank through its own length: a target of 3
    // entries gives three unknown sizes.
    if (!values) return {{x.elementType, OnnxDims(std::size_t(*target.dims[0]))}};
    OnnxDims dims;
    std::optional<std::size_t> inferred;
    for (std::size_t k = 0; k < values->size(); ++k) {
        const auto v = (*values)[k];
        if (v == 0) {
            if (k >= x.dims.size()) in.node.fail("a size 0 copies a dimension the input lacks");
            dims.push_back(x.dims[k]);
        } else if (v == -1) {
            // The position is remembered and filled with unknown for now, because the sizes after
            // it are needed to work it out.
            inferred = k;
            dims.push_back(std::nullopt);
        } else {
            dims.push_back(v);
        }
    }
    // For {2, 3, 4} reshaped to {0, -1}: total is 24, the copied 2 makes rest 2, and the inferred
    // size is 12.
    if (inferred && x.fullyKnown()) {
        std::int64_t total = 1, rest = 1;
        for (const auto& d : x.dims) total *= *d;
        bool known = true;
        for (std::size_t k = 0; k < dims.size(); ++k)
            if (k != *inferred) {
                // With the input fully known, a size can be unknown here only through a second -1;
                // both then stay unknown.
                if (!dims[k]) known = false;
                else rest *= *dims[k];
            }
        // A zero among the other sizes would mean dividing by zero, so the inferred size is left
        // unknown.
        if (known && rest != 0) dims[*inferred] = total / rest;
    }
    return {{x.elementType, dims}};
}

// The parts' sizes summed along the axis; a size the first part leaves unknown taken from another.
Outputs concat(const OnnxNodeInputs& in) {
    const auto& first = in.type(0);
    const auto axis = std::size_t(normalizedAxis(in.node, in.node.integer("axis", 0), first.dims.size()));
    OnnxDims dims = first.dims;
    // Starts at 0 because the loop also visits the first input. Once a part's size is unknown the
    // total stays unknown, whatever follows.
    Dim total = std::int64_t(0);
    for (std::size_t k = 0; k < in.node.inputs.size(); ++k) {
        const auto& part = in.type(k);
        // Equal ranks keep part.dims[axis] and part.dims[d] in range, so this check has to come
        // first.
        if (part.dims.size() != dims.size()) in.node.fail("its inputs differ in rank");
        total = total && part.dims[axis] ? Dim(*total + *part.dims[axis]) : std::nullopt;
        for (std::size_t d = 0; d < dims.size(); ++d)
            if (d != axis && !dims[d]) dims[d] = part.dims[d];
    }
    dims[axis] = total;
    return {{first.elementType, dims}};
}

// The axis replaced by the indices' shape.
Outputs gather(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const auto& indices = in.type(1);
    const auto axis = std::size_t(normalizedAxis(in.node, in.node.integer("axis", 0), x.dims.size()));
    // The sizes before the axis, then the indices' shape, then the sizes after it: {5, 6, 7}
    // gathered on axis 1 by {2, 3} gives {5, 2, 3, 7}. A rank-0 index adds nothing, so the axis
    // disappears.
    OnnxDims dims(x.dims.begin(), x.dims.begin() + std::ptrdiff_t(axis));
    dims.insert(dims.end(), indices.dims.begin(), indices.dims.end());
    dims.insert(dims.end(), x.dims.begin() + std::ptrdiff_t(axis) + 1, x.dims.end());
    return {{x.elementType, dims}};
}

// A sliced axis's size where its bounds are constants and its size known; else unknown.
Outputs slice(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    OnnxDims dims = x.dims;
    const auto starts = in.constantIntegers(1);
    const auto ends = in.constantIntegers(2);
    std::vector<std::int64_t> axes;
    if (in.has(3)) {
        // The axes have to be constant even though the bounds need not be: without them there is
        // no telling which sizes change.
        axes = in.constant(3);
    } else {
        const auto& s = in.type(1);
        if (s.dims.size() != 1 || !s.dims[0]) in.node.fail("the count of its bounds is unknown");
        // Without axes, the k-th start and end belong to axis k, so the length of starts says how
        // many leading axes are sliced.
        for (std::int64_t k = 0; k < *s.dims[0]; ++k) axes.push_back(k);
    }
    const auto steps = in.has(4) ? in.constant(4) : std::vector<std::int64_t>(axes.size(), 1);
    for (std::size_t k = 0; k < axes.size(); ++k) {
        const auto axis = std::size_t(normalizedAxis(in.node, axes[k], x.dims.size()));
        const auto& size = x.dims[axis];
        // A computed bound, an unknown size or a step of 0 makes this one axis unknown; the axes
        // not sliced keep their sizes.
        if (!starts || !ends || !size || steps[k] == 0) {
            dims[axis] = std::nullopt;
            continue;
        }
        // Negative bounds count from the end, then are held to what the direction can reach: 0 to
        // size going forward, -1 to size - 1 going backward, where -1 is the end just before the
        // first element.
        const auto clamp = [&](std::int64_t v) {
            if (v < 0) v += *size;
            const std::int64_t low = steps[k] > 0 ? 0 : -1, high = steps[k] > 0 ? *size : *size - 1;
            return std::clamp(v, low, high);
        };
        const auto begin = clamp((*starts)[k]), end = clamp((*ends)[k]);
        const auto step = steps[k];
        // The distance divided by the step, rounded up, and 0 when the bounds cross. On size 10, 1
        // to -1 by 2 is 1 to 9: (8 + 1) / 2 = 4. Backward from -1 to -1000000 by -1 is 9 to -1: 10
        // / 1 = 10.
        const std::int64_t count = step > 0 ? std::max<std::int64_t>(0, (end - begin + step - 1) / step)
                                            : std::max<std::int64_t>(0, (begin - end - step - 1) / -step);
        dims[axis] = count;
    }
    return {{x.elementType, dims}};
}

// The axes named (all when none are) dropped, or kept at 1 with keepdims.
Outputs reduction(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    auto axes = in.node.integers("axes");
    // The attribute is tried first; axes given as an input have to be constant, since they may
    // decide the output's rank.
    if (!axes && in.has(1)) axes = in.constant(1);
    const bool keep = in.node.integer("keepdims", 1) != 0;
    std::set<std::int64_t> reduced;
    if (axes)
        for (const auto axis : *axes) reduced.insert(normalizedAxis(in.node, axis, x.dims.size()));
    OnnxDims dims;
    for (std::size_t k = 0; k < x.dims.size(); ++k) {
        // Missing and empty axes both reduce everything: {2, 3, 4} gives {1, 1, 1} with keepdims
        // and a rank-0 output without.
        const bool r = !axes || axes->empty() || reduced.count(std::int64_t(k));
        if (!r) dims.push_back(x.dims[k]);
        else if (keep) dims.push_back(std::int64_t(1));
    }
    return {{x.elementType, dims}};
}

// numpy's matmul: vectors as a row or a column, leading axes broadcast.
Outputs matMul(const OnnxNodeInputs& in) {
    OnnxDims a = in.type(0).dims, b = in.type(1).dims;
    const bool vectorA = a.size() == 1, vectorB = b.size() == 1;
    if (vectorA) a.insert(a.begin(), std::int64_t(1));
    if (vectorB) b.push_back(std::int64_t(1));
    // Catches rank-0 inputs, which no axis was added to, before the end() - 2 arithmetic below.
    if (a.size() < 2 || b.size() < 2) in.node.fail("its inputs have no matrix");
    OnnxDims batchA(a.begin(), a.end() - 2), batchB(b.begin(), b.end() - 2);
    OnnxDims dims = broadcast({&batchA, &batchB});
    // {3} by {2, 3, 5}: the batch is {2}, the row axis made for the vector is skipped and 5 is
    // added, giving {2, 5}. Two vectors give a rank-0 result.
    if (!vectorA) dims.push_back(a[a.size() - 2]);
    if (!vectorB) dims.push_back(b.back());
    return {{in.type(0).elementType, dims}};
}

Outputs gemm(const OnnxNodeInputs& in) {
    const auto& a = in.type(0).dims;
    const auto& b = in.type(1).dims;
    if (a.size() != 2 || b.size() != 2) in.node.fail("its inputs are not matrices");
    // A transposed matrix gives its other axis: {4, 3} by {5, 3} with transB is {4, 5}. The
    // optional third input is broadcast to this result and does not change it.
    const Dim rows = in.node.integer("transA", 0) ? a[1] : a[0];
    const Dim columns = in.node.integer("transB", 0) ? b[0] : b[1];
    return {{in.type(0).elementType, {rows, columns}}};
}

// Conv and ConvTranspose: each spatial size from the kernel, strides, dilations and pads.
Outputs convolution(const OnnxNodeInputs& in) {
    const bool forward = in.node.opType == "Conv";
    const auto& x = in.type(0);
    const auto& w = in.type(1).dims;
    if (w.size() < 3 || x.dims.size() != w.size()) in.node.fail("its input and weight differ in rank");
    const std::size_t spatial = w.size() - 2;
    const auto strides = in.node.integers("strides").value_or(std::vector<std::int64_t>(spatial, 1));
    const auto dilations = in.node.integers("dilations").value_or(std::vector<std::int64_t>(spatial, 1));
    // ONNX lists the pads of all axes' beginnings first, then those of all ends, hence two per
    // spatial axis and the k + spatial below.
    const auto pads = in.node.integers("pads").value_or(std::vector<std::int64_t>(2 * spatial, 0));
    const auto extra = in.node.integers("output_padding").value_or(std::vector<std::int64_t>(spatial, 0));
    // Any other mode would derive the pads from the sizes, so the pads read above would not be the
    // ones in force.
    if (in.node.text("auto_pad", "NOTSET") != "NOTSET") in.node.fail("auto_pad is not read");
    if (strides.size() != spatial || dilations.size() != spatial || pads.size() != 2 * spatial || extra.size() != spatial)
        in.node.fail("its strides, dilations or pads do not fit the weight");
    const auto group = in.node.integer("group", 1);
    // Conv weights lead with the output channels. ConvTranspose weights hold them second and per
    // group: 3 with group 2 gives 6.
    OnnxDims dims{x.dims[0], forward ? w[0] : mapped(w[1], [&](std::int64_t c) { return c * group; })};
    for (std::size_t k = 0; k < spatial; ++k) {
        const auto& size = x.dims[k + 2];
        const auto& kernel = w[k + 2];
        if (!size || !kernel) {
            dims.push_back(std::nullopt);
            continue;
        }
        // The span a dilated kernel covers: a kernel of 3 with dilation 2 reaches over 5 elements.
        const auto effective = dilations[k] * (*kernel - 1) + 1;
        const auto padded = pads[k] + pads[k + spatial];
        // Conv on size 10, kernel 3, stride 2, pads 1 and 1: (10 + 2 - 3) / 2 + 1 = 5, the
        // division dropping a partial step. ConvTranspose on size 5, kernel 3, stride 2,
        // output_padding 1, no pads: 2 * 4 + 1 + 3 = 12.
        dims.push_back(forward ? (*size + padded - effective) / strides[k] + 1
                               : strides[k] * (*size - 1) + extra[k] + effective - padded);
    }
    return {{x.elementType, dims}};
}

// The sequence of hidden states, then the last hidden and cell states.
Outputs lstm(const OnnxNodeInputs& in) {
    const auto& x = in.type(0).dims;
    if (x.size() != 3 || in.node.integer("layout", 0) != 0) in.node.fail("only [steps, batch, features] inputs are read");
    const auto hidden = in.node.integer("hidden_size", 0);
    // A "reverse" LSTM also has a single direction; only "bidirectional" doubles the axis.
    const std::int64_t directions = in.node.text("direction", "forward") == "bidirectional" ? 2 : 1;
    const auto type = in.type(0).elementType;
    return {{type, {x[0], directions, x[1], hidden}}, {type, {directions, x[1], hidden}}, {type, {directions, x[1], hidden}}};
}

Outputs constantOfShape(const OnnxNodeInputs& in) {
    const auto* value = in.node.attribute("value");
    // The fill value's tensor decides the element type; without one ONNX fills with float zeros.
    const auto type = value && value->tensor ? value->tensor->type : T::float32;
    return {{type, dimsOfShapeInput(in, 0)}};
}

// The input broadcast with the target; a target size of 1 keeps the input's, an unknown one may
// be anything but 1.
Outputs expand(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const OnnxDims target = dimsOfShapeInput(in, 1);
    OnnxDims dims = broadcast({&x.dims, &target});
    const std::size_t rank = dims.size();
    // broadcast lets the input's size stand in for an unknown target size, so those axes are set
    // back to unknown, aligned from the right. {3, 4} with a computed target of length 1 gives {3,
    // unknown}.
    for (std::size_t k = 0; k < target.size(); ++k)
        if (!target[k]) dims[rank - target.size() + k] = std::nullopt;
    return {{x.elementType, dims}};
}

// One axis whose length is left unknown even when start, limit and delta are constants.
Outputs range(const OnnxNodeInputs& in) { return {{in.type(0).elementType, {std::nullopt}}}; }

// One row per input axis and one column per non-zero element, a count that depends on the data.
Outputs nonZero(const OnnxNodeInputs& in) { return {{T::int64, {std::int64_t(in.type(0).dims.size()), std::nullopt}}}; }

// Constant pads, as an input or an attribute.
Outputs pad(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    const auto pads = in.has(1) ? in.constantIntegers(1) : in.node.integers("pads");
    if (!pads || pads->size() != 2 * x.dims.size()) in.node.fail("its pads are not constant or do not fit");
    OnnxDims dims = x.dims;
    // Beginnings of all axes come first, then ends: pads {1, 0, 2, 1} on {2, 3} give 2 + 1 + 2 = 5
    // and 3 + 0 + 1 = 4. A negative pad crops.
    for (std::size_t k = 0; k < dims.size(); ++k)
        dims[k] = mapped(dims[k], [&](std::int64_t d) { return d + (*pads)[k] + (*pads)[k + dims.size()]; });
    return {{x.elementType, dims}};
}

// Constant scales, each size scaled and truncated.
Outputs resize(const OnnxNodeInputs& in) {
    const auto& x = in.type(0);
    if (!in.has(2) || !in.graph.isInitializer(in.node.inputs[2])) in.node.fail("only constant scales are read");
    // Scales are floats, which constantIntegers() turns away, so the initializer is read directly.
    const auto scales = in.graph.initializer(in.node.inputs[2]).floats;
    if (scales.size() != x.dims.size()) in.node.fail("its scales do not fit the rank");
    OnnxDims dims = x.dims;
    for (std::size_t k = 0; k < dims.size(); ++k)
        dims[k] = mapped(dims[k], [&](std::int64_t d) { return std::int64_t(double(d) * double(scales[k])); });
    return {{x.elementType, dims}};
}

// [batch, frames, bins, 2] of a [batch, length, 1] signal.
Outputs stft(const OnnxNodeInputs& in) {
    const auto& signal = in.type(0).dims;
    const auto step = in.constant(1);
    const auto& window = in.type(2).dims;
    if (signal.size() < 2 || signal.size() > 3 || step.size() != 1 || window.size() != 1 || !window[0])
        in.node.fail("only a [batch, length, 1] signal with a window is read");
    const auto length = *window[0];
    // A one-sided transform keeps half the window plus one: a window of 400 gives 201 bins.
    const auto bins = in.node.integer("onesided", 1) ? length / 2 + 1 : length;
    // Only whole windows count: length 16000, window 400 and step 160 give 15600 / 160 + 1 = 98
    // frames. The last axis of the output holds the real and imaginary parts.
    const Dim frames = mapped(signal[1], [&](std::int64_t l) { return (l - length) / step[0] + 1; });
    return {{in.type(0).elementType, {signal[0], frames, bins, std::int64_t(2)}}};
}

// Operators that share one rule. A new operator joins an existing row only if that rule fits its
// inputs, attributes and element type.
struct Family {
    std::vector<const char*> operators;
    OnnxShapeRule rule;
};

// Every operator the rules read, by family.
const Family kFamilies[] = {
    {{"Sqrt", "Sin", "Cos", "Tanh", "Exp", "Atan", "Sigmoid", "Floor", "Erf", "Round", "LeakyRelu", "Softmax", "Clip",
      "Relu", "Neg", "Abs", "Log", "Identity", "CumSum", "Not", "LayerNormalization", "ScatterND"},
     keepsFirstInput},
    {{"Add", "Sub", "Mul", "Div", "Pow", "Max", "Min"}, broadcastArithmetic},
    {{"Equal", "Greater", "Less", "GreaterOrEqual", "LessOrEqual", "And", "Or"}, broadcastComparison},
    {{"Where"}, where},
    {{"Cast"}, cast},
    {{"Shape"}, shapeOf},
    {{"Unsqueeze"}, unsqueeze},
    {{"Squeeze"}, squeeze},
    {{"Transpose"}, transpose},
    {{"Reshape"}, reshape},
    {{"Concat"}, concat},
    {{"Gather"}, gather},
    {{"Slice"}, slice},
    {{"ReduceMean", "ReduceSum", "ReduceMax"}, reduction},
    {{"MatMul"}, matMul},
    {{"Gemm"}, gemm},
    {{"Conv", "ConvTranspose"}, convolution},
    {{"LSTM"}, lstm},
    {{"ConstantOfShape"}, constantOfShape},
    {{"Expand"}, expand},
    {{"Range"}, range},
    {{"NonZero"}, nonZero},
    {{"Pad"}, pad},
    {{"Resize"}, resize},
    {{"STFT"}, stft},
};

}  // namespace
}  // namespace shaperules

// An optional input left out has an empty name in ONNX, which has() treats like one past the end
// of the list. The reference points into shapes_, so it lasts no longer than that object's entry.
const OnnxShape& OnnxNodeInputs::type(std::size_t k) const {
    if (!has(k)) node.fail("input " + std::to_string(k) + " is missing");
    return shapes_.of(node.inputs[k]);
}

std::optional<std::vector<std::int64_t>> OnnxNodeInputs::constantIntegers(std::size_t k) const {
    if (!has(k) || !graph.isInitializer(node.inputs[k])) return std::nullopt;
    auto tensor = graph.initializer(node.inputs[k]);
    // A floating tensor is not an integer constant, so callers see it just as they see a computed
    // input.
    if (isFloating(tensor.type)) return std::nullopt;
    return tensor.integers;
}

std::vector<std::int64_t> OnnxNodeInputs::constant(std::size_t k) const {
    auto values = constantIntegers(k);
    if (!values) node.fail("input " + std::to_string(k) + " is not a constant");
    // Reached only with a value, because fail throws.
    return *values;
}

OnnxShapeRule onnxShapeRule(const std::string& opType) {
    // Built on the first call and shared afterwards; C++ makes that initialization happen once
    // even with several threads. emplace keeps the first entry if an operator is ever listed
    // twice.
    static const std::map<std::string, OnnxShapeRule> rules = [] {
        std::map<std::string, OnnxShapeRule> byOperator;
        for (const auto& family : shaperules::kFamilies)
            for (const auto* op : family.operators) byOperator.emplace(op, family.rule);
        return byOperator;
    }();
    const auto found = rules.find(opType);
    return found == rules.end() ? nullptr : found->second;
}

}  // namespace velomir

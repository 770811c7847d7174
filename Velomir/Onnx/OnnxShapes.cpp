#include "Velomir/Onnx/OnnxShapes.hpp"

#include <algorithm>
#include <set>

namespace velomir {
namespace {

using Dim = std::optional<std::int64_t>;
using T = OnnxElementType;

Dim broadcastDim(const Dim& a, const Dim& b) {
    if (a == std::int64_t(1)) return b;
    if (b == std::int64_t(1)) return a;
    if (a && b && *a != *b) return std::nullopt;  // not broadcastable: left to the run to report
    return a ? a : b;
}

OnnxDims broadcast(const std::vector<const OnnxDims*>& all) {
    std::size_t rank = 0;
    for (const auto* dims : all) rank = std::max(rank, dims->size());
    OnnxDims out(rank, std::int64_t(1));
    for (const auto* dims : all)
        for (std::size_t k = 0; k < dims->size(); ++k) {
            auto& target = out[rank - dims->size() + k];
            target = broadcastDim(target, (*dims)[k]);
        }
    return out;
}

std::int64_t normalizedAxis(const OnnxNode& node, std::int64_t axis, std::size_t rank) {
    const auto r = std::int64_t(rank);
    if (axis < -r || axis >= r) node.fail("the axis " + std::to_string(axis) + " is outside rank " + std::to_string(rank));
    return axis < 0 ? axis + r : axis;
}

Dim mapped(const Dim& dim, auto&& f) { return dim ? Dim(f(*dim)) : std::nullopt; }

const std::set<std::string> kUnary = {"Sqrt", "Sin", "Cos", "Tanh", "Exp", "Atan", "Sigmoid", "Floor", "Erf", "Round",
                                      "LeakyRelu", "Softmax", "Clip", "Relu", "Neg", "Abs", "Log", "Identity", "CumSum"};
const std::set<std::string> kArithmetic = {"Add", "Sub", "Mul", "Div", "Pow", "Max", "Min"};
const std::set<std::string> kComparison = {"Equal", "Greater", "Less", "GreaterOrEqual", "LessOrEqual", "And", "Or"};

}  // namespace

bool OnnxShape::fullyKnown() const {
    return std::all_of(dims.begin(), dims.end(), [](const Dim& d) { return d.has_value(); });
}

OnnxShapes::OnnxShapes(const OnnxGraph& graph, const std::map<std::string, OnnxShape>& inputs) : graph_(graph) {
    for (const auto& name : graph.initializerNames()) {
        const auto type = graph.initializerType(name);
        shapes_[name] = {type.elementType, *type.dims};
    }
    for (const auto& input : graph.inputs()) {
        if (graph.isInitializer(input.name)) continue;
        if (const auto given = inputs.find(input.name); given != inputs.end()) {
            shapes_[input.name] = given->second;
        } else if (input.type && input.type->dims) {
            shapes_[input.name] = {input.type->elementType, *input.type->dims};
        } else {
            throw OnnxError("the graph input '" + input.name + "' declares no tensor shape");
        }
    }
    for (const auto& node : graph.nodes()) infer(node);
}

const OnnxShape& OnnxShapes::of(const std::string& value) const {
    if (const auto found = shapes_.find(value); found != shapes_.end()) return found->second;
    throw OnnxError("no node makes the value '" + value + "'");
}

std::optional<std::vector<std::int64_t>> OnnxShapes::constantIntegers(const std::string& value) const {
    if (value.empty() || !graph_.isInitializer(value)) return std::nullopt;
    auto tensor = graph_.initializer(value);
    if (isFloating(tensor.type)) return std::nullopt;
    return tensor.integers;
}

void OnnxShapes::set(const std::string& value, OnnxShape shape) {
    if (value.empty()) return;
    if (const auto recorded = graph_.recordedTypes().find(value); recorded != graph_.recordedTypes().end()) {
        const auto& type = recorded->second;
        if (type.dims) {
            if (type.dims->size() != shape.dims.size())
                throw OnnxError("the value '" + value + "' has rank " + std::to_string(shape.dims.size()) +
                                ", the file records rank " + std::to_string(type.dims->size()));
            for (std::size_t k = 0; k < shape.dims.size(); ++k) {
                const auto& known = (*type.dims)[k];
                if (!known) continue;
                if (shape.dims[k] && *shape.dims[k] != *known)
                    throw OnnxError("the value '" + value + "' has size " + std::to_string(*shape.dims[k]) +
                                    " in dimension " + std::to_string(k) + ", the file records " + std::to_string(*known));
                shape.dims[k] = known;
            }
        }
    }
    shapes_[value] = std::move(shape);
}

void OnnxShapes::infer(const OnnxNode& node) {
    const std::string& op = node.opType;
    auto input = [&](std::size_t k) -> const OnnxShape& {
        if (k >= node.inputs.size() || node.inputs[k].empty()) node.fail("input " + std::to_string(k) + " is missing");
        return of(node.inputs[k]);
    };
    auto hasInput = [&](std::size_t k) { return k < node.inputs.size() && !node.inputs[k].empty(); };
    auto constant = [&](std::size_t k) -> std::vector<std::int64_t> {
        auto values = hasInput(k) ? constantIntegers(node.inputs[k]) : std::nullopt;
        if (!values) node.fail("input " + std::to_string(k) + " is not a constant");
        return *values;
    };
    auto out = [&](OnnxShape shape, std::size_t k = 0) {
        if (k < node.outputs.size()) set(node.outputs[k], std::move(shape));
    };

    if (kUnary.count(op)) return out(input(0));
    if (kArithmetic.count(op)) {
        std::vector<const OnnxDims*> dims;
        for (std::size_t k = 0; k < node.inputs.size(); ++k) dims.push_back(&input(k).dims);
        return out({input(0).elementType, broadcast(dims)});
    }
    if (kComparison.count(op)) return out({T::boolean, broadcast({&input(0).dims, &input(1).dims})});
    if (op == "Not") return out(input(0));
    if (op == "Where") return out({input(1).elementType, broadcast({&input(0).dims, &input(1).dims, &input(2).dims})});
    if (op == "Cast") return out({OnnxElementType(node.integer("to", 1)), input(0).dims});
    if (op == "Shape") return out({T::int64, {std::int64_t(input(0).dims.size())}});
    if (op == "Unsqueeze" || op == "Squeeze") {
        const auto& x = input(0);
        std::vector<std::int64_t> axes = hasInput(1) ? constant(1) : node.integers("axes").value_or(std::vector<std::int64_t>{});
        if (op == "Unsqueeze") {
            const std::size_t rank = x.dims.size() + axes.size();
            std::set<std::int64_t> added;
            for (const auto axis : axes) added.insert(normalizedAxis(node, axis, rank));
            OnnxDims dims;
            std::size_t next = 0;
            for (std::size_t k = 0; k < rank; ++k) dims.push_back(added.count(std::int64_t(k)) ? Dim(1) : x.dims[next++]);
            return out({x.elementType, dims});
        }
        std::set<std::int64_t> removed;
        for (const auto axis : axes) removed.insert(normalizedAxis(node, axis, x.dims.size()));
        OnnxDims dims;
        for (std::size_t k = 0; k < x.dims.size(); ++k) {
            const bool drop = axes.empty() ? x.dims[k] == std::int64_t(1) : removed.count(std::int64_t(k)) > 0;
            if (!drop) dims.push_back(x.dims[k]);
        }
        return out({x.elementType, dims});
    }
    if (op == "Transpose") {
        const auto& x = input(0);
        auto perm = node.integers("perm");
        if (!perm) {
            perm.emplace();
            for (std::size_t k = x.dims.size(); k-- > 0;) perm->push_back(std::int64_t(k));
        }
        if (perm->size() != x.dims.size()) node.fail("the permutation does not fit the rank");
        OnnxDims dims;
        for (const auto axis : *perm) dims.push_back(x.dims[std::size_t(normalizedAxis(node, axis, x.dims.size()))]);
        return out({x.elementType, dims});
    }
    if (op == "Reshape") {
        const auto& x = input(0);
        const auto& target = input(1);
        if (target.dims.size() != 1 || !target.dims[0]) node.fail("the target shape's length is unknown");
        const auto values = constantIntegers(node.inputs[1]);
        if (!values) return out({x.elementType, OnnxDims(std::size_t(*target.dims[0]))});
        OnnxDims dims;
        std::optional<std::size_t> inferred;
        for (std::size_t k = 0; k < values->size(); ++k) {
            const auto v = (*values)[k];
            if (v == 0) {
                if (k >= x.dims.size()) node.fail("a size 0 copies a dimension the input lacks");
                dims.push_back(x.dims[k]);
            } else if (v == -1) {
                inferred = k;
                dims.push_back(std::nullopt);
            } else {
                dims.push_back(v);
            }
        }
        if (inferred && x.fullyKnown()) {
            std::int64_t total = 1, rest = 1;
            for (const auto& d : x.dims) total *= *d;
            bool known = true;
            for (std::size_t k = 0; k < dims.size(); ++k)
                if (k != *inferred) {
                    if (!dims[k]) known = false;
                    else rest *= *dims[k];
                }
            if (known && rest != 0) dims[*inferred] = total / rest;
        }
        return out({x.elementType, dims});
    }
    if (op == "Concat") {
        const auto& first = input(0);
        const auto axis = std::size_t(normalizedAxis(node, node.integer("axis", 0), first.dims.size()));
        OnnxDims dims = first.dims;
        Dim total = std::int64_t(0);
        for (std::size_t k = 0; k < node.inputs.size(); ++k) {
            const auto& part = input(k);
            if (part.dims.size() != dims.size()) node.fail("its inputs differ in rank");
            total = total && part.dims[axis] ? Dim(*total + *part.dims[axis]) : std::nullopt;
            for (std::size_t d = 0; d < dims.size(); ++d)
                if (d != axis && !dims[d]) dims[d] = part.dims[d];
        }
        dims[axis] = total;
        return out({first.elementType, dims});
    }
    if (op == "Gather") {
        const auto& x = input(0);
        const auto& indices = input(1);
        const auto axis = std::size_t(normalizedAxis(node, node.integer("axis", 0), x.dims.size()));
        OnnxDims dims(x.dims.begin(), x.dims.begin() + std::ptrdiff_t(axis));
        dims.insert(dims.end(), indices.dims.begin(), indices.dims.end());
        dims.insert(dims.end(), x.dims.begin() + std::ptrdiff_t(axis) + 1, x.dims.end());
        return out({x.elementType, dims});
    }
    if (op == "Slice") {
        const auto& x = input(0);
        OnnxDims dims = x.dims;
        const auto starts = hasInput(1) ? constantIntegers(node.inputs[1]) : std::nullopt;
        const auto ends = hasInput(2) ? constantIntegers(node.inputs[2]) : std::nullopt;
        std::vector<std::int64_t> axes;
        if (hasInput(3)) {
            axes = constant(3);
        } else {
            const auto& s = input(1);
            if (s.dims.size() != 1 || !s.dims[0]) node.fail("the count of its bounds is unknown");
            for (std::int64_t k = 0; k < *s.dims[0]; ++k) axes.push_back(k);
        }
        const auto steps = hasInput(4) ? constant(4) : std::vector<std::int64_t>(axes.size(), 1);
        for (std::size_t k = 0; k < axes.size(); ++k) {
            const auto axis = std::size_t(normalizedAxis(node, axes[k], x.dims.size()));
            const auto& size = x.dims[axis];
            if (!starts || !ends || !size || steps[k] == 0) {
                dims[axis] = std::nullopt;
                continue;
            }
            auto clamp = [&](std::int64_t v, bool forEnd) {
                if (v < 0) v += *size;
                const std::int64_t low = steps[k] > 0 ? 0 : -1, high = steps[k] > 0 ? *size : *size - 1;
                (void)forEnd;
                return std::clamp(v, low, high);
            };
            const auto begin = clamp((*starts)[k], false), end = clamp((*ends)[k], true);
            const auto step = steps[k];
            const std::int64_t count = step > 0 ? std::max<std::int64_t>(0, (end - begin + step - 1) / step)
                                                : std::max<std::int64_t>(0, (begin - end - step - 1) / -step);
            dims[axis] = count;
        }
        return out({x.elementType, dims});
    }
    if (op == "ReduceMean" || op == "ReduceSum" || op == "ReduceMax") {
        const auto& x = input(0);
        auto axes = node.integers("axes");
        if (!axes && hasInput(1)) axes = constant(1);
        const bool keep = node.integer("keepdims", 1) != 0;
        std::set<std::int64_t> reduced;
        if (axes)
            for (const auto axis : *axes) reduced.insert(normalizedAxis(node, axis, x.dims.size()));
        OnnxDims dims;
        for (std::size_t k = 0; k < x.dims.size(); ++k) {
            const bool r = !axes || axes->empty() || reduced.count(std::int64_t(k));
            if (!r) dims.push_back(x.dims[k]);
            else if (keep) dims.push_back(std::int64_t(1));
        }
        return out({x.elementType, dims});
    }
    if (op == "MatMul") {
        OnnxDims a = input(0).dims, b = input(1).dims;
        const bool vectorA = a.size() == 1, vectorB = b.size() == 1;
        if (vectorA) a.insert(a.begin(), std::int64_t(1));
        if (vectorB) b.push_back(std::int64_t(1));
        if (a.size() < 2 || b.size() < 2) node.fail("its inputs have no matrix");
        OnnxDims batchA(a.begin(), a.end() - 2), batchB(b.begin(), b.end() - 2);
        OnnxDims dims = broadcast({&batchA, &batchB});
        if (!vectorA) dims.push_back(a[a.size() - 2]);
        if (!vectorB) dims.push_back(b.back());
        return out({input(0).elementType, dims});
    }
    if (op == "Gemm") {
        const auto& a = input(0).dims;
        const auto& b = input(1).dims;
        if (a.size() != 2 || b.size() != 2) node.fail("its inputs are not matrices");
        const Dim rows = node.integer("transA", 0) ? a[1] : a[0];
        const Dim columns = node.integer("transB", 0) ? b[0] : b[1];
        return out({input(0).elementType, {rows, columns}});
    }
    if (op == "Conv" || op == "ConvTranspose") {
        const auto& x = input(0);
        const auto& w = input(1).dims;
        if (w.size() < 3 || x.dims.size() != w.size()) node.fail("its input and weight differ in rank");
        const std::size_t spatial = w.size() - 2;
        const auto strides = node.integers("strides").value_or(std::vector<std::int64_t>(spatial, 1));
        const auto dilations = node.integers("dilations").value_or(std::vector<std::int64_t>(spatial, 1));
        const auto pads = node.integers("pads").value_or(std::vector<std::int64_t>(2 * spatial, 0));
        const auto extra = node.integers("output_padding").value_or(std::vector<std::int64_t>(spatial, 0));
        if (node.text("auto_pad", "NOTSET") != "NOTSET") node.fail("auto_pad is not read");
        if (strides.size() != spatial || dilations.size() != spatial || pads.size() != 2 * spatial ||
            extra.size() != spatial)
            node.fail("its strides, dilations or pads do not fit the weight");
        const auto group = node.integer("group", 1);
        OnnxDims dims{x.dims[0], op == "Conv" ? w[0] : mapped(w[1], [&](std::int64_t c) { return c * group; })};
        for (std::size_t k = 0; k < spatial; ++k) {
            const auto& in = x.dims[k + 2];
            const auto& kernel = w[k + 2];
            if (!in || !kernel) {
                dims.push_back(std::nullopt);
                continue;
            }
            const auto effective = dilations[k] * (*kernel - 1) + 1;
            const auto padded = pads[k] + pads[k + spatial];
            dims.push_back(op == "Conv" ? (*in + padded - effective) / strides[k] + 1
                                        : strides[k] * (*in - 1) + extra[k] + effective - padded);
        }
        return out({x.elementType, dims});
    }
    if (op == "LayerNormalization") {
        out(input(0));
        return;
    }
    if (op == "LSTM") {
        const auto& x = input(0).dims;
        if (x.size() != 3 || node.integer("layout", 0) != 0) node.fail("only [steps, batch, features] inputs are read");
        const auto hidden = node.integer("hidden_size", 0);
        const std::int64_t directions = node.text("direction", "forward") == "bidirectional" ? 2 : 1;
        out({input(0).elementType, {x[0], directions, x[1], hidden}}, 0);
        out({input(0).elementType, {directions, x[1], hidden}}, 1);
        out({input(0).elementType, {directions, x[1], hidden}}, 2);
        return;
    }
    if (op == "ConstantOfShape") {
        const auto* value = node.attribute("value");
        const auto type = value && value->tensor ? value->tensor->type : T::float32;
        const auto& shape = input(0).dims;
        if (shape.size() != 1 || !shape[0]) node.fail("the length of its shape is unknown");
        OnnxDims dims{}; dims.resize(std::size_t(*shape[0]));
        if (const auto values = constantIntegers(node.inputs[0]))
            for (std::size_t k = 0; k < values->size(); ++k) dims[k] = (*values)[k];
        return out({type, dims});
    }
    if (op == "Expand") {
        const auto& x = input(0);
        const auto& shape = input(1).dims;
        if (shape.size() != 1 || !shape[0]) node.fail("the length of its shape is unknown");
        OnnxDims target{}; target.resize(std::size_t(*shape[0]));
        if (const auto values = constantIntegers(node.inputs[1]))
            for (std::size_t k = 0; k < values->size(); ++k) target[k] = (*values)[k];
        OnnxDims dims = broadcast({&x.dims, &target});
        // A target size of 1 keeps the input's; an unknown target size may be anything but 1.
        const std::size_t rank = dims.size();
        for (std::size_t k = 0; k < target.size(); ++k)
            if (!target[k]) dims[rank - target.size() + k] = std::nullopt;
        return out({x.elementType, dims});
    }
    if (op == "Range") return out({input(0).elementType, {std::nullopt}});
    if (op == "NonZero") return out({T::int64, {std::int64_t(input(0).dims.size()), std::nullopt}});
    if (op == "ScatterND") return out(input(0));
    if (op == "Pad") {
        const auto& x = input(0);
        const auto pads = hasInput(1) ? constantIntegers(node.inputs[1]) : node.integers("pads");
        if (!pads || pads->size() != 2 * x.dims.size()) node.fail("its pads are not constant or do not fit");
        OnnxDims dims = x.dims;
        for (std::size_t k = 0; k < dims.size(); ++k)
            dims[k] = mapped(dims[k], [&](std::int64_t d) { return d + (*pads)[k] + (*pads)[k + dims.size()]; });
        return out({x.elementType, dims});
    }
    if (op == "Resize") {
        const auto& x = input(0);
        if (!hasInput(2) || !graph_.isInitializer(node.inputs[2])) node.fail("only constant scales are read");
        const auto scales = graph_.initializer(node.inputs[2]).floats;
        if (scales.size() != x.dims.size()) node.fail("its scales do not fit the rank");
        OnnxDims dims = x.dims;
        for (std::size_t k = 0; k < dims.size(); ++k)
            dims[k] = mapped(dims[k], [&](std::int64_t d) { return std::int64_t(double(d) * double(scales[k])); });
        return out({x.elementType, dims});
    }
    if (op == "STFT") {
        const auto& signal = input(0).dims;
        const auto step = constant(1);
        const auto& window = input(2).dims;
        if (signal.size() < 2 || signal.size() > 3 || step.size() != 1 || window.size() != 1 || !window[0])
            node.fail("only a [batch, length, 1] signal with a window is read");
        const auto length = *window[0];
        const auto bins = node.integer("onesided", 1) ? length / 2 + 1 : length;
        const Dim frames = mapped(signal[1], [&](std::int64_t l) { return (l - length) / step[0] + 1; });
        return out({input(0).elementType, {signal[0], frames, bins, std::int64_t(2)}});
    }
    node.fail("no rule gives its output types");
}

}  // namespace velomir
